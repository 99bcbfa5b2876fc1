// sszek in sessions that have only a Wayland display, as a Wayland user runs
// it: on a headless sway with two outputs of different sizes (layer-shell
// surfaces, the outline from screencopy), on weston without a seat
// (headless) and with one (its output a window on a private Xvfb, where the
// pointer and the keys come from); and the X back end under sway's
// Xwayland. Screenshots: grim on sway, weston's own screenshooter, the X
// screen under weston.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <thread>

#include "support/eventually.h"
#include "support/headless_sway.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sszek::test::ChildSetup;
using sszek::test::eventually;
using sszek::test::HeadlessSway;
using sszek::test::Process;
using sszek::test::readFile;
using sszek::test::Screenshot;
using sszek::test::SwaySession;
using sszek::test::TempDir;

constexpr std::uint32_t kDarkBlue = 0x000040;
const std::string kSszek = SSZEK_BIN_DIR "/sszek";

struct Output {
    std::string name;
    int width, height;
};
const std::vector<Output> kOutputs = {{"HEADLESS-1", 1920, 1080}, {"HEADLESS-2", 1280, 1024}};

// The background: a band of one colour over the top quarter, another
// below. `fill` scales it to each output, so the band's lower edge lies a
// quarter of the way down on both, clear of the clock's frame in the middle.
constexpr std::uint32_t kBand = 0x3366CC, kBelow = 0xC04000;

bool whole(const std::optional<Screenshot>& shot, const Output& o, std::uint32_t colour) {
    return shot && shot->width == o.width && shot->height == o.height && shot->uniform(0, 0, o.width, o.height, colour);
}

// A program of ours on the session, its standard error kept.
struct Client {
    TempDir dir;
    std::unique_ptr<Process> process;
    Client(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        ChildSetup setup;
        setup.errorFile = (dir.path() / "stderr").string();
        setup.env = env;
        setup.env.push_back("LD_LIBRARY_PATH=" SSZEK_LIB_DIR);
        process = std::make_unique<Process>(argv, setup);
    }
    std::string errors() const { return readFile(dir.path() / "stderr"); }
    bool running() { return !process->waitExit(0ms).has_value(); }
};

std::vector<std::string> sszekWith(std::vector<std::string> args) {
    args.insert(args.begin(), kSszek);
    return args;
}

// utime + stime in clock ticks and the thread count, from /proc/PID.
struct Usage {
    long ticks = -1;
    int threads = -1;
    char state = '?';
};
Usage usageOf(pid_t pid) {
    Usage u;
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return u;
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 20 && fields >> f; ++i) {
        if (i == 3) u.state = f[0];
        if (i == 14) utime = std::stol(f);
        if (i == 15) stime = std::stol(f);
        if (i == 20) u.threads = std::stoi(f);
    }
    u.ticks = utime + stime;
    return u;
}

// The programs a show on sway is looked at with here, or the one missing.
::testing::AssertionResult haveSessionTools() {
    for (const char* tool : {"sway", "swaybg", "grim", "wtype", "convert"})
        if (!sszek::test::haveProgram(tool))
            return ::testing::AssertionFailure()
                   << "needs " << tool << " (apt-get install sway swaybg grim wtype imagemagick)";
    return ::testing::AssertionSuccess();
}

// A colour as ImageMagick reads it: "#RRGGBB".
std::string colourName(std::uint32_t rgb) {
    std::ostringstream name;
    name << "#" << std::hex << std::setw(6) << std::setfill('0') << rgb;
    return name.str();
}

class OnSway : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(haveSessionTools());
        const fs::path picture = pictures_.path() / "background.png";
        ASSERT_EQ(sszek::test::run({"convert", "-size", "1920x1080", "xc:" + colourName(kBelow), "-fill",
                                    colourName(kBand), "-draw", "rectangle 0,0 1919,269", picture.string()}),
                  0);
        SwaySession session;
        session.xwayland = false;
        session.background = picture.string();
        std::vector<std::string> sizes;
        for (const Output& o : kOutputs) sizes.push_back(std::to_string(o.width) + "x" + std::to_string(o.height));
        sway_ = std::make_unique<HeadlessSway>(sizes, session);
        ASSERT_TRUE(sway_->running()) << sway_->problem();
        // The desktop as the user left it, before the show.
        for (const Output& o : kOutputs)
            ASSERT_TRUE(eventually(
                [&] {
                    const auto shot = sway_->screenshot(o.name);
                    return shot && shot->width == o.width && shot->pixel(o.width / 2, o.height - 10) == kBelow;
                },
                20s))
                << o.name << " does not show the background";
        // A keyboard in the seat, as every session has, for as long as the
        // test runs: its one key comes only after ten minutes.
        keyboard_ = sway_->keyboardInSeat();
        ASSERT_TRUE(keyboard_) << "wtype's keyboard never joined the seat: " << sway_->ask({"-t", "get_seats"});
    }
    void TearDown() override {
        keyboard_.reset();
        sway_.reset();
    }

    std::unique_ptr<Client> startSaver(const std::vector<std::string>& args = {}) {
        return std::make_unique<Client>(sszekWith(args), sway_->clientEnv());
    }
    bool allCovered() const {
        for (const Output& o : kOutputs)
            if (!whole(sway_->screenshot(o.name), o, kDarkBlue)) return false;
        return true;
    }
    std::string describe() const {
        std::ostringstream out;
        for (const Output& o : kOutputs) {
            const auto shot = sway_->screenshot(o.name);
            out << o.name << ": ";
            if (!shot)
                out << "no screenshot; ";
            else
                out << std::hex << "centre " << shot->pixel(o.width / 2, o.height / 2) << ", corner "
                    << shot->pixel(o.width - 1, o.height - 1) << std::dec << "; ";
        }
        return out.str();
    }
    const HeadlessSway& sway() const { return *sway_; }

private:
    TempDir pictures_;
    std::unique_ptr<HeadlessSway> sway_;
    std::unique_ptr<Process> keyboard_;
};

TEST_F(OnSway, BothOutputsAreCoveredWithinTwoSecondsAndAKeyEndsItWithinASecond) {
    auto saver = startSaver({"--seed", "1"});
    // The surfaces before the first scene (at 5 s): dark blue to every edge.
    ASSERT_TRUE(eventually([&] { return allCovered(); }, 2s))
        << "not every output is covered; " << describe() << "sszek says: " << saver->errors();
    ASSERT_TRUE(saver->running()) << saver->errors();
    ASSERT_EQ(sway().type({"a"}), 0);
    EXPECT_EQ(saver->process->waitExit(1s), 0) << saver->errors();
    EXPECT_EQ(saver->errors(), "");
    // The desktop is back.
    for (const Output& o : kOutputs)
        EXPECT_TRUE(eventually(
            [&] {
                const auto shot = sway().screenshot(o.name);
                return shot && shot->pixel(o.width / 2, o.height - 10) == kBelow;
            },
            5s))
            << o.name;
}

TEST_F(OnSway, TheClockShowsTheOutlineOfSwaysBackgroundOnEachOutput) {
    auto saver = startSaver({"--scene", "6", "--seed", "1"});
    // The outline: each pixel exclusive-or'ed with its upper-left neighbour:
    // black inside each colour, the band's edge a line of their mixture.
    std::optional<Screenshot> shot;
    const auto outlined = [&](const Output& o) {
        shot = sway().screenshot(o.name);
        if (!shot || shot->width != o.width) return false;
        const int edge = o.height / 4;
        for (int x : {100, o.width - 100}) {
            if (shot->pixel(x, edge / 2) != 0 || shot->pixel(x, (edge + o.height / 2) / 2) != 0) return false;
            bool line = false;
            for (int y = edge - 4; y <= edge + 4; ++y) line = line || shot->pixel(x, y) != 0;
            if (!line) return false;
        }
        return true;
    };
    for (const Output& o : kOutputs)
        EXPECT_TRUE(eventually([&] { return outlined(o); }, 20s))
            << o.name << ": no outline of the background; inside the band " << std::hex
            << (shot ? shot->pixel(100, o.height / 8) : 0u) << ", at its edge "
            << (shot ? shot->pixel(100, o.height / 4) : 0u) << "; sszek says: " << saver->errors();
    saver->process->signal(SIGTERM);
    EXPECT_EQ(saver->process->waitExit(5s), 0) << saver->errors();
}

TEST_F(OnSway, ASecondCopyEndsAtOnceAndLeavesTheFirstAlone) {
    auto first = startSaver();
    ASSERT_TRUE(eventually([&] { return allCovered(); }, 5s)) << describe() << first->errors();
    auto second = startSaver();
    EXPECT_EQ(second->process->waitExit(2s), 0) << second->errors();
    EXPECT_EQ(second->errors(), "");
    EXPECT_TRUE(first->running()) << first->errors();
    EXPECT_TRUE(allCovered()) << describe();
    // The first one still answers the user.
    ASSERT_EQ(sway().type({"a"}), 0);
    EXPECT_EQ(first->process->waitExit(1s), 0) << first->errors();
    // With the first one gone, the lock is free again.
    auto third = startSaver();
    ASSERT_TRUE(eventually([&] { return allCovered(); }, 5s)) << describe() << third->errors();
    third->process->signal(SIGTERM);
    EXPECT_EQ(third->process->waitExit(5s), 0) << third->errors();
}

TEST_F(OnSway, EndSignalsEndItWithStatusZeroAndGiveTheDesktopBack) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        auto saver = startSaver();
        ASSERT_TRUE(eventually([&] { return allCovered(); }, 5s)) << "signal " << sig << ": " << describe();
        saver->process->signal(sig);
        EXPECT_EQ(saver->process->waitExit(2s), 0) << "signal " << sig << ": " << saver->errors();
        EXPECT_EQ(saver->errors(), "") << "signal " << sig;
    }
}

// The terminal scene waits five seconds between its steps, its cursor
// blinking twice a second: the longest quiet stretches of the show. Between
// those ticks the program sleeps in poll, on one thread. (The ticks' own cost
// beside X's is bench/wayland_cpu.sh's to measure; on X this scene takes
// 0.03 s of these 30 s.)
TEST_F(OnSway, BetweenTicksItSleepsOnOneThread) {
    auto saver = startSaver({"--scene", "1", "--seed", "1"});
    ASSERT_TRUE(eventually([&] { return allCovered(); }, 5s)) << describe() << saver->errors();
    // Past the start: the scene's first step has printed its banner.
    ASSERT_TRUE(eventually([&] { return !allCovered(); }, 10s)) << "the scene never began: " << saver->errors();
    const pid_t pid = saver->process->pid();
    const Usage before = usageOf(pid);
    int samples = 0, running = 0, threads = 0;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        const Usage now = usageOf(pid);
        ASSERT_GE(now.ticks, 0) << "sszek is gone: " << saver->errors();
        ++samples;
        running += now.state == 'R';
        threads = std::max(threads, now.threads);
        std::this_thread::sleep_for(100ms);
    }
    const Usage after = usageOf(pid);
    EXPECT_EQ(threads, 1);
    // A loop that polls, or redraws at the output's rate, is running in a
    // good part of the looks and costs seconds.
    EXPECT_LE(running * 20, samples) << running << " of " << samples << " looks found it running";
    EXPECT_LT(after.ticks - before.ticks, sysconf(_SC_CLK_TCK)) << "clock ticks of CPU over 30 s";
    ASSERT_TRUE(saver->running()) << saver->errors();
    saver->process->signal(SIGTERM);
    EXPECT_EQ(saver->process->waitExit(5s), 0) << saver->errors();
}

// Monitors unplugged and plugged in again while the show plays: outputs
// WL-1 (1920x1080) and WL-2 (1280x1024) over a background of one colour,
// and a keyboard in the seat.
class OnUnpluggableSway : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(haveSessionTools());
        const fs::path picture = pictures_.path() / "background.png";
        ASSERT_EQ(sszek::test::run({"convert", "-size", "64x64", "xc:" + colourName(kBelow), picture.string()}), 0);
        SwaySession session;
        session.xwayland = false;
        session.background = picture.string();
        session.unpluggable = true;
        sway_ = std::make_unique<HeadlessSway>(std::vector<std::string>{"1920x1080", "1280x1024"}, session);
        ASSERT_TRUE(sway_->running()) << sway_->problem();
        keyboard_ = sway_->keyboardInSeat();
        ASSERT_TRUE(keyboard_) << "wtype's keyboard never joined the seat: " << sway_->ask({"-t", "get_seats"});
    }
    void TearDown() override {
        keyboard_.reset();
        sway_.reset();
    }

    // The output shows the show: its size, and none of the desktop at its
    // centre and corners.
    bool covered(const std::string& output) const {
        const auto size = sway_->outputSizes()[output];
        const auto shot = sway_->screenshot(output);
        if (!shot || shot->width != size.width || shot->height != size.height) return false;
        for (const auto& [x, y] :
             {std::pair{size.width / 2, size.height / 2}, std::pair{5, 5}, std::pair{size.width - 5, 5},
              std::pair{5, size.height - 5}, std::pair{size.width - 5, size.height - 5}})
            if (shot->pixel(x, y) == kBelow) return false;
        return true;
    }
    bool darkBlue(const std::string& output) const {
        const auto size = sway_->outputSizes()[output];
        return whole(sway_->screenshot(output), Output{output, size.width, size.height}, kDarkBlue);
    }

    TempDir pictures_;
    std::unique_ptr<HeadlessSway> sway_;
    std::unique_ptr<Process> keyboard_;
};

TEST_F(OnUnpluggableSway, TheShowPlaysOnThroughMonitorsGoingAndComingAndAKeyStillEndsIt) {
    Client saver(sszekWith({"--seed", "1"}), sway_->clientEnv());
    ASSERT_TRUE(eventually([&] { return darkBlue("WL-1") && darkBlue("WL-2"); }, 5s)) << saver.errors();

    // The right one held the keyboard (sway gives it to the surface that
    // came last).
    ASSERT_TRUE(sway_->unplug("WL-2"));
    // The show on the one that stays goes on to its first scene (at 5 s).
    EXPECT_TRUE(eventually([&] { return covered("WL-1") && !darkBlue("WL-1"); }, 20s))
        << "the show stopped on WL-1: " << saver.errors();
    ASSERT_TRUE(saver.running()) << saver.errors();

    const auto back = sway_->plugIn();
    ASSERT_TRUE(back) << sway_->ask({"-t", "get_outputs", "-p"});
    EXPECT_TRUE(eventually([&] { return covered(*back); }, 5s)) << *back << " is not covered again";
    EXPECT_TRUE(covered("WL-1"));

    // Gone again, with the keyboard: a key ends the show all the same.
    ASSERT_TRUE(sway_->unplug(*back));
    ASSERT_TRUE(eventually([&] { return covered("WL-1"); }, 5s));
    ASSERT_TRUE(saver.running()) << saver.errors();
    ASSERT_EQ(sway_->type({"a"}), 0);
    EXPECT_EQ(saver.process->waitExit(2s), 0) << "a key did not end the show: " << saver.errors();
    EXPECT_EQ(saver.errors(), "");
}

// The X back end under sway's Xwayland: sszek given DISPLAY alone.
TEST(XUnderXwayland, OneWindowCoversBothOutputsAKeyEndsItAndASecondCopyEndsAtOnce) {
    for (const char* tool : {"grim", "xdotool"})
        ASSERT_TRUE(sszek::test::haveProgram(tool)) << "needs " << tool << " (apt-get install grim xdotool)";
    HeadlessSway sway({"1920x1080", "1280x1024"});
    ASSERT_TRUE(sway.running()) << sway.problem();
    const std::vector<std::string> xOnly = {"DISPLAY=" + sway.display(), "WAYLAND_DISPLAY",
                                            "XDG_RUNTIME_DIR=" + sway.clientRuntimeDir().string()};
    Client saver(sszekWith({"--seed", "1"}), xOnly);
    const auto covered = [&] {
        for (const Output& o : kOutputs)
            if (!whole(sway.screenshot(o.name), o, kDarkBlue)) return false;
        return true;
    };
    ASSERT_TRUE(eventually(covered, 10s)) << saver.errors();
    Client second(sszekWith({}), xOnly);
    EXPECT_EQ(second.process->waitExit(2s), 0) << second.errors();
    EXPECT_TRUE(saver.running()) << saver.errors();
    ChildSetup setup;
    setup.env = xOnly;
    Process key({"xdotool", "key", "a"}, setup);
    ASSERT_EQ(key.waitExit(10s), 0);
    EXPECT_EQ(saver.process->waitExit(2s), 0) << saver.errors();
    EXPECT_EQ(saver.errors(), "");
}

// weston as a session's compositor: xdg-shell only, so one fullscreen
// toplevel per output.
class OnWeston : public ::testing::Test {
protected:
    static constexpr char kSocket[] = "wayland-sszek-test";
    static constexpr int kWidth = 640, kHeight = 480;

    // `backend` is weston's x11-backend.so (on the Xvfb this starts) or
    // headless-backend.so. --debug offers its screenshooter.
    void start(const std::string& backend) {
        for (const char* tool : {"weston", "weston-screenshooter", "convert", "xdotool", "xwininfo", "import"})
            ASSERT_TRUE(sszek::test::haveProgram(tool))
                << "needs " << tool << " (apt-get install weston imagemagick xdotool x11-utils)";
        if (backend == "x11-backend.so") {
            server_ = std::make_unique<sszek::test::Xvfb>("800x600x24");
            ASSERT_TRUE(server_->running()) << server_->problem();
        }
        ChildSetup setup;
        setup.errorFile = (runtime_.path() / "weston.log").string();
        setup.env = {"XDG_RUNTIME_DIR=" + runtime_.path().string()};
        compositor_ = std::make_unique<Process>(
            std::vector<std::string>{"weston", "--backend=" + backend, "--use-pixman", "--no-config", "--debug",
                                     std::string("--socket=") + kSocket, "--width=" + std::to_string(kWidth),
                                     "--height=" + std::to_string(kHeight), "--idle-time=0"},
            setup);
        ASSERT_TRUE(eventually([&] { return fs::exists(runtime_.path() / kSocket); }, 20s))
            << "weston did not start: " << readFile(runtime_.path() / "weston.log");
        if (!server_) return;
        ASSERT_TRUE(eventually(
            [] {
                return sszek::test::capture({"xwininfo", "-name", "Weston Compositor - screen0"}).find("IsViewable") !=
                       std::string::npos;
            },
            20s))
            << "weston's window did not show: " << readFile(runtime_.path() / "weston.log");
        // The compositor learns where the pointer is only as it enters its window.
        ASSERT_EQ(sszek::test::run({"xdotool", "mousemove", "700", "500"}), 0);
        ASSERT_EQ(sszek::test::run({"xdotool", "mousemove", "320", "240"}), 0);
    }
    void TearDown() override {
        if (compositor_) {
            compositor_->signal(SIGTERM);
            compositor_->waitExit(10s);
        }
        compositor_.reset();
        server_.reset();
    }

    std::vector<std::string> waylandOnly() const {
        return {"DISPLAY", std::string("WAYLAND_DISPLAY=") + kSocket, "XDG_RUNTIME_DIR=" + runtime_.path().string()};
    }
    std::unique_ptr<Client> startSaver() { return std::make_unique<Client>(sszekWith({"--seed", "1"}), waylandOnly()); }

    // The output as weston composes it, by its screenshooter.
    std::optional<Screenshot> output() const {
        TempDir shots;
        ChildSetup setup;
        setup.env = waylandOnly();
        setup.workingDir = shots.path().string();
        setup.outputFile = "/dev/null";
        setup.errorToOutput = true;
        Process shooter({"weston-screenshooter"}, setup);
        if (shooter.waitExit(20s) != 0) return std::nullopt;
        for (const auto& entry : fs::directory_iterator(shots.path()))
            if (entry.path().extension() == ".png")
                return sszek::test::parsePpm(sszek::test::capture({"convert", entry.path().string(), "ppm:-"}));
        return std::nullopt;
    }
    bool outputIs(std::uint32_t colour) const {
        const auto shot = output();
        return shot && shot->width == kWidth && shot->uniform(0, 0, kWidth, kHeight, colour);
    }
    // The X screen that weston's window is on, where its pointer is drawn.
    const sszek::test::Xvfb& xServer() const { return *server_; }

private:
    TempDir runtime_;  // the session's XDG_RUNTIME_DIR, ours alone
    std::unique_ptr<sszek::test::Xvfb> server_;
    std::unique_ptr<Process> compositor_;
};

TEST_F(OnWeston, WithoutASeatTheFullscreenSurfaceCoversTheOutputAndASignalEndsIt) {
    ASSERT_NO_FATAL_FAILURE(start("headless-backend.so"));
    auto saver = startSaver();
    EXPECT_TRUE(eventually([&] { return outputIs(kDarkBlue); }, 4s))
        << "the output is not covered by the dark-blue surface; sszek says: " << saver->errors();
    ASSERT_TRUE(saver->running()) << saver->errors();
    saver->process->signal(SIGTERM);
    EXPECT_EQ(saver->process->waitExit(2s), 0) << saver->errors();
    EXPECT_EQ(saver->errors(), "");
}

TEST_F(OnWeston, WithASeatTheShowCoversTheOutputHidesThePointerAndAKeyEndsIt) {
    ASSERT_NO_FATAL_FAILURE(start("x11-backend.so"));
    // weston draws its pointer into its output, over the desktop: moving
    // it away changes what shows where it rested.
    const auto pointerArea = [](const Screenshot& shot) {
        std::vector<std::uint32_t> area;
        for (int y = 240; y < 272; ++y)
            for (int x = 320; x < 352; ++x) area.push_back(shot.pixel(x, y));
        return area;
    };
    std::optional<Screenshot> resting, away;
    ASSERT_TRUE(eventually(
        [&] {
            resting = xServer().screenshot();
            if (sszek::test::run({"xdotool", "mousemove", "100", "400"}) != 0) return false;
            away = xServer().screenshot();
            sszek::test::run({"xdotool", "mousemove", "320", "240"});
            return resting && away && pointerArea(*resting) != pointerArea(*away);
        },
        10s))
        << "weston's pointer never showed";
    auto saver = startSaver();
    // Its surface over the whole output, the pointer's place too, before the
    // first scene (at 5 s); the X screen shows the same.
    ASSERT_TRUE(eventually([&] { return outputIs(kDarkBlue); }, 4s))
        << "the output is not covered, or the pointer shows; sszek says: " << saver->errors();
    const auto screen = xServer().screenshot();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->uniform(0, 0, kWidth, kHeight, kDarkBlue));
    ASSERT_TRUE(saver->running()) << saver->errors();
    ASSERT_EQ(sszek::test::run({"xdotool", "key", "a"}), 0);
    EXPECT_EQ(saver->process->waitExit(1s), 0) << saver->errors();
    EXPECT_EQ(saver->errors(), "");
}

TEST_F(OnWeston, WithASeatTheRestingPointerIsNoMoveAndARealMoveEndsIt) {
    ASSERT_NO_FATAL_FAILURE(start("x11-backend.so"));
    auto saver = startSaver();
    ASSERT_TRUE(eventually([&] { return outputIs(kDarkBlue); }, 4s)) << saver->errors();
    // The pointer resting where the surface came up is the one move it records.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(saver->running()) << "the show ended by itself: " << saver->errors();
    ASSERT_EQ(sszek::test::run({"xdotool", "mousemove_relative", "3", "0"}), 0);
    EXPECT_EQ(saver->process->waitExit(2s), 0) << saver->errors();
}

}  // namespace
