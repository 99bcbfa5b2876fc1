// sszek as the user meets it, on a private Xvfb: what the screen shows, the
// pointer, the input that ends it and the input that does not, a second
// copy, the About box, a missing library and the signals that close it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using sszek::test::ChildSetup;
using sszek::test::eventually;
using sszek::test::Process;
using sszek::test::readFile;
using sszek::test::TempDir;
using sszek::test::Xvfb;
namespace fs = std::filesystem;

constexpr std::uint32_t kDarkBlue = 0x000040;  // RGB(0, 0, 64)
const std::string kSszek = SSZEK_BIN_DIR "/sszek";

bool wholeScreenIs(const Xvfb& server, std::uint32_t colour) {
    auto shot = server.screenshot();
    return shot && shot->uniform(0, 0, shot->width, shot->height, colour);
}

struct XCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
struct XFreer {
    void operator()(void* p) const { XFree(p); }
};

// Whether the cursor the server shows now has any visible pixel.
std::optional<bool> pointerShown(const Xvfb& server) {
    std::unique_ptr<Display, XCloser> dpy(XOpenDisplay(server.display().c_str()));
    if (!dpy) return std::nullopt;
    std::unique_ptr<XFixesCursorImage, XFreer> cursor(XFixesGetCursorImage(dpy.get()));
    if (!cursor) return std::nullopt;
    for (int i = 0; i < cursor->width * cursor->height; ++i)
        if ((cursor->pixels[i] >> 24) != 0) return true;
    return false;
}

struct TopWindow {
    unsigned long id = 0;
    std::string name;
    int width = 0, height = 0;
};

// The root window's mapped children (no window manager runs, so these are
// the clients' own windows).
std::vector<TopWindow> mappedTopWindows(const Xvfb& server) {
    std::vector<TopWindow> result;
    std::unique_ptr<Display, XCloser> dpy(XOpenDisplay(server.display().c_str()));
    if (!dpy) return result;
    Window root = DefaultRootWindow(dpy.get()), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy.get(), root, &root, &parent, &children, &count)) return result;
    std::unique_ptr<Window, XFreer> owned(children);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy.get(), children[i], &a) || a.map_state != IsViewable) continue;
        TopWindow w{children[i], "", a.width, a.height};
        // The UTF-8 title, or the legacy one.
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom netName = XInternAtom(dpy.get(), "_NET_WM_NAME", False);
        if (XGetWindowProperty(dpy.get(), children[i], netName, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            w.name.assign(reinterpret_cast<char*>(data), items);
            XFree(data);
        }
        char* name = nullptr;
        if (w.name.empty() && XFetchName(dpy.get(), children[i], &name) && name) {
            w.name = name;
            XFree(name);
        }
        result.push_back(w);
    }
    return result;
}

// A window's _NET_WM_ICON: width, height, then one 0xAARRGGBB per pixel.
std::vector<unsigned long> windowIcon(const Xvfb& server, unsigned long window) {
    std::vector<unsigned long> icon;
    std::unique_ptr<Display, XCloser> dpy(XOpenDisplay(server.display().c_str()));
    if (!dpy) return icon;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom netIcon = XInternAtom(dpy.get(), "_NET_WM_ICON", False);
    if (XGetWindowProperty(dpy.get(), window, netIcon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
        // Format-32 items come as longs, sign-extended.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < items; ++i) icon.push_back(values[i] & 0xFFFFFFFFul);
        XFree(data);
    }
    return icon;
}

int xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return sszek::test::run(argv);
}

// sszek with its standard error in a file of its own.
struct Saver {
    TempDir dir;
    std::unique_ptr<Process> process;
    explicit Saver(std::vector<std::string> args, const std::string& program = kSszek) {
        args.insert(args.begin(), program);
        process = std::make_unique<Process>(args, false, (dir.path() / "stderr").string());
    }
    std::string errors() const { return readFile(dir.path() / "stderr"); }
    std::optional<int> waitExit(std::chrono::milliseconds limit) { return process->waitExit(limit); }
    bool running() { return !process->waitExit(0ms); }
};

// While it lives, programs started find no fonts at all: fontconfig reads a
// configuration of its own that names one empty folder.
struct NoFonts {
    TempDir dir;
    std::optional<std::string> saved;
    NoFonts() {
        fs::create_directories(dir.path() / "fonts");
        std::ofstream(dir.path() / "fonts.conf")
            << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << (dir.path() / "fonts").string()
            << "</dir>\n  <cachedir>" << (dir.path() / "cache").string() << "</cachedir>\n</fontconfig>\n";
        if (const char* v = std::getenv("FONTCONFIG_FILE")) saved = v;
        ::setenv("FONTCONFIG_FILE", (dir.path() / "fonts.conf").c_str(), 1);
    }
    ~NoFonts() {
        if (saved)
            ::setenv("FONTCONFIG_FILE", saved->c_str(), 1);
        else
            ::unsetenv("FONTCONFIG_FILE");
    }
};

// A file named as one of the libraries loaded at the first frame or text
// that is no library at all, found first by the loader while it lives.
struct BrokenLibrary {
    TempDir dir;
    explicit BrokenLibrary(const char* soname) {
        std::ofstream(dir.path() / soname) << "not a library\n";
        ::setenv("LD_LIBRARY_PATH", (dir.path().string() + ":" + SSZEK_LIB_DIR).c_str(), 1);
    }
    ~BrokenLibrary() { ::setenv("LD_LIBRARY_PATH", SSZEK_LIB_DIR, 1); }
};

// What the first frame or text needs and is missing, and the one line that
// says so.
struct MissingText {
    const char* name;
    const char* library;  // else the fonts
    const char* starts;   // the line's beginning
    const char* install;  // what it asks for
};
constexpr MissingText kMissingText[] = {
    {"no Japanese font", nullptr, "sszek: no installed font can draw Japanese", "fonts-ipafont-mincho"},
    {"no Pango", "libpangocairo-1.0.so.0", "sszek: cannot load the text library libpangocairo-1.0.so.0",
     "install the Debian package libpangocairo-1.0-0"},
    {"no Cairo", "libcairo.so.2", "sszek: cannot load the drawing library libcairo.so.2",
     "install the Debian package libcairo2"},
};

// Sets up the missing piece while it lives.
struct Without {
    std::optional<NoFonts> fonts;
    std::optional<BrokenLibrary> library;
    explicit Without(const MissingText& c) {
        if (c.library)
            library.emplace(c.library);
        else
            fonts.emplace();
    }
};

void expectTheLineFor(const MissingText& c, const std::string& errors) {
    EXPECT_EQ(errors.rfind(c.starts, 0), 0u) << c.name << ": " << errors;
    EXPECT_NE(errors.find(c.install), std::string::npos) << c.name << ": " << errors;
    ASSERT_FALSE(errors.empty()) << c.name;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << c.name << ": more than one line: " << errors;
}

class SaverOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sszek::test::haveProgram("xdotool") && sszek::test::haveProgram("import"))
            << "needs xdotool and ImageMagick (apt-get install xdotool imagemagick)";
        server_ = std::make_unique<Xvfb>("640x480x24");
        ASSERT_TRUE(server_->running()) << server_->problem();
        // The sanitizers' dlopen misses the program's RUNPATH.
        ::setenv("LD_LIBRARY_PATH", SSZEK_LIB_DIR, 1);
    }
    void TearDown() override { server_.reset(); }

    // Starts the saver and waits until it covers the screen.
    std::unique_ptr<Saver> startSaver(std::vector<std::string> args = {}) {
        auto saver = std::make_unique<Saver>(std::move(args));
        const bool up = eventually([&] { return wholeScreenIs(server(), kDarkBlue); }, 10s);
        EXPECT_TRUE(up) << "the saver did not cover the screen; stderr: " << saver->errors();
        EXPECT_TRUE(saver->running()) << saver->errors();
        return saver;
    }

    const Xvfb& server() const { return *server_; }

private:
    std::unique_ptr<Xvfb> server_;
};

TEST_F(SaverOnXvfb, DarkBlueOverTheWholeScreenWithThePointerHidden) {
    auto saver = startSaver();
    EXPECT_EQ(pointerShown(server()), false);
    // Still nothing but the back colour before the first scene (at 5 s).
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(saver->running()) << saver->errors();
    EXPECT_TRUE(wholeScreenIs(server(), kDarkBlue));
    EXPECT_EQ(pointerShown(server()), false);
    saver->process->signal(SIGTERM);
    EXPECT_EQ(saver->waitExit(10s), 0);
}

TEST_F(SaverOnXvfb, AOnePixelMoveEndsItAndGivesThePointerBack) {
    for (const auto& step : std::vector<std::vector<std::string>>{{"1", "0"}, {"0", "1"}, {"--", "-1", "0"}}) {
        ASSERT_EQ(xdotool({"mousemove", "320", "240"}), 0);
        auto saver = startSaver();
        ASSERT_EQ(pointerShown(server()), false);
        std::vector<std::string> args{"mousemove_relative"};
        args.insert(args.end(), step.begin(), step.end());
        ASSERT_EQ(xdotool(args), 0);
        EXPECT_EQ(saver->waitExit(10s), 0) << step.back() << "; stderr: " << saver->errors();
        EXPECT_EQ(saver->errors(), "");
        EXPECT_EQ(pointerShown(server()), true);
        EXPECT_FALSE(wholeScreenIs(server(), kDarkBlue)) << "the saver's surface stayed on the screen";
    }
}

TEST_F(SaverOnXvfb, AnyKeyEndsItModifiersAlone) {
    for (const char* key : {"shift", "Control_L", "Alt_L", "a", "Escape", "space"}) {
        auto saver = startSaver();
        ASSERT_EQ(xdotool({"key", key}), 0);
        EXPECT_EQ(saver->waitExit(10s), 0) << key << "; stderr: " << saver->errors();
        EXPECT_EQ(pointerShown(server()), true) << key;
    }
}

TEST_F(SaverOnXvfb, AClickDoesNotEndIt) {
    auto saver = startSaver();
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_EQ(xdotool({"click", "3"}), 0);
    ASSERT_EQ(xdotool({"click", "2"}), 0);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(saver->running()) << saver->errors();
    EXPECT_TRUE(wholeScreenIs(server(), kDarkBlue));
    EXPECT_EQ(pointerShown(server()), false);
    // And it still ends on the next key.
    ASSERT_EQ(xdotool({"key", "shift"}), 0);
    EXPECT_EQ(saver->waitExit(10s), 0);
}

TEST_F(SaverOnXvfb, ASecondCopyEndsAtOnceAndLeavesTheFirstAlone) {
    auto first = startSaver();
    const auto before = server().screenshot();
    ASSERT_TRUE(before);
    Saver second({});
    EXPECT_EQ(second.waitExit(10s), 0) << second.errors();
    EXPECT_EQ(second.errors(), "");
    EXPECT_TRUE(first->running()) << first->errors();
    const auto after = server().screenshot();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->pixels, before->pixels);
    EXPECT_EQ(pointerShown(server()), false);
    // The first one still answers the user.
    ASSERT_EQ(xdotool({"key", "a"}), 0);
    EXPECT_EQ(first->waitExit(10s), 0);
    // With the first one gone, the lock is free again.
    auto third = startSaver();
    third->process->signal(SIGTERM);
    EXPECT_EQ(third->waitExit(10s), 0);
}

TEST_F(SaverOnXvfb, SignalsFromOutsideCloseItWithStatusZero) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        auto saver = startSaver();
        saver->process->signal(sig);
        EXPECT_EQ(saver->waitExit(10s), 0) << strsignal(sig) << "; stderr: " << saver->errors();
        EXPECT_EQ(saver->errors(), "") << strsignal(sig);
        EXPECT_EQ(pointerShown(server()), true) << strsignal(sig);
    }
}

TEST_F(SaverOnXvfb, TheWindowShowsTheProgramsIconAsInstalledForMenus) {
    auto saver = startSaver();
    const auto windows = mappedTopWindows(server());
    ASSERT_EQ(windows.size(), 1u);
    const auto icon = windowIcon(server(), windows[0].id);
    ASSERT_GE(icon.size(), 2u) << "the window has no _NET_WM_ICON";
    ASSERT_EQ(icon[0], 32u);
    ASSERT_EQ(icon[1], 32u);
    ASSERT_EQ(icon.size(), 2u + 32 * 32);
    const auto installed = sszek::test::parsePpm(
        sszek::test::capture({"convert", SSZEK_BINARY_DIR "/share/icons/hicolor/32x32/apps/sszek.png", "ppm:-"}));
    ASSERT_TRUE(installed.has_value());
    ASSERT_EQ(installed->width, 32);
    std::set<unsigned long> colours;
    for (int i = 0; i < 32 * 32; ++i) {
        EXPECT_EQ(icon[2 + i] >> 24, 0xFFu) << "pixel " << i << " is not opaque";
        ASSERT_EQ(icon[2 + i] & 0xFFFFFF, installed->pixels[i]) << "pixel " << i;
        colours.insert(icon[2 + i]);
    }
    EXPECT_LE(colours.size(), 16u);
    saver->process->signal(SIGTERM);
    EXPECT_EQ(saver->waitExit(10s), 0);
}

TEST_F(SaverOnXvfb, ConfigureSwitchShowsOnlyTheAboutBox) {
    Saver about({"/c"});
    std::vector<TopWindow> shown;
    ASSERT_TRUE(eventually(
        [&] {
            shown = mappedTopWindows(server());
            return !shown.empty() && !shown[0].name.empty();
        },
        10s))
        << about.errors();
    // One box titled with the application title, and no surface over the screen.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "SCRNSAVE:ZEK");
    EXPECT_LT(shown[0].width, 640);
    EXPECT_LT(shown[0].height, 480);
    EXPECT_FALSE(wholeScreenIs(server(), kDarkBlue));
    EXPECT_EQ(pointerShown(server()), true);
    EXPECT_TRUE(about.running());
    // It has the keyboard, and its OK button answers Return; closing the box
    // ends the program.
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    EXPECT_EQ(about.waitExit(10s), 0) << about.errors();
    EXPECT_TRUE(mappedTopWindows(server()).empty());
}

TEST_F(SaverOnXvfb, AMissingLibraryIsReportedInOneLine) {
    // A copy of the program with no aphorism library beside it and a library
    // path that leads nowhere: the first aphorism (scene 3, at 5 s) cannot
    // load it.
    TempDir dir;
    fs::create_directories(dir.path() / "bin");
    fs::create_directories(dir.path() / "lib/sszek");
    const fs::path copy = dir.path() / "bin" / "sszek";
    fs::copy_file(kSszek, copy);
    fs::permissions(copy, fs::perms::owner_all);
    ::setenv("LD_LIBRARY_PATH", (dir.path() / "nowhere").c_str(), 1);
    Saver saver({"--scene", "3"}, copy.string());
    ASSERT_TRUE(eventually([&] { return wholeScreenIs(server(), kDarkBlue); }, 10s)) << saver.errors();
    EXPECT_EQ(pointerShown(server()), false);
    EXPECT_EQ(saver.waitExit(20s), 1);
    const std::string errors = saver.errors();
    EXPECT_EQ(errors.rfind("sszek: ", 0), 0u) << errors;
    EXPECT_NE(errors.find("zekdll2.so"), std::string::npos) << errors;
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "more than one line: " << errors;
    EXPECT_EQ(pointerShown(server()), true);
}

TEST_F(SaverOnXvfb, WithoutItsTextItSaysWhatToInstallAndGivesTheScreenBack) {
    // The text is first needed once the first frame is on the screen.
    for (const MissingText& c : kMissingText) {
        {
            Without missing(c);
            Saver saver({});
            EXPECT_EQ(saver.waitExit(10s), 1) << c.name;
            expectTheLineFor(c, saver.errors());
        }
        EXPECT_TRUE(mappedTopWindows(server()).empty()) << c.name;
        EXPECT_EQ(pointerShown(server()), true) << c.name;
        // Nothing of it is left holding the screen: the next one takes it.
        auto next = startSaver();
        next->process->signal(SIGTERM);
        EXPECT_EQ(next->waitExit(10s), 0);
    }
}

// Big screens put the pointer's resting place (Xvfb's centre) far beyond
// what 16-bit twips can hold; the show is told that place again now and then
// and must not take it for a move. Both screens play at once.
TEST(SaverOnABigScreen, ARestingPointerKeepsTheShowAndARealMoveEndsIt) {
    ASSERT_TRUE(sszek::test::haveProgram("xdotool")) << "needs xdotool (apt-get install xdotool)";
    ::setenv("LD_LIBRARY_PATH", SSZEK_LIB_DIR, 1);
    Xvfb eightK("7680x4320x24");
    Xvfb wide("5120x1440x24");
    struct Run {
        const Xvfb& server;
        TempDir dir;
        std::unique_ptr<Process> saver;
    };
    Run runs[] = {{eightK, {}, {}}, {wide, {}, {}}};
    for (Run& r : runs) {
        ASSERT_TRUE(r.server.running()) << r.server.problem();
        ChildSetup setup;
        setup.errorFile = (r.dir.path() / "stderr").string();
        setup.env = {"DISPLAY=" + r.server.display()};
        r.saver = std::make_unique<Process>(std::vector<std::string>{kSszek, "--seed", "3"}, setup);
    }
    for (Run& r : runs)
        ASSERT_TRUE(eventually([&] { return pointerShown(r.server) == false; }, 20s))
            << r.server.display() << ": the pointer was not hidden; " << readFile(r.dir.path() / "stderr");
    // A minute of the show with the pointer at rest.
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        // Each wait returns at once when that show ends.
        for (Run& r : runs)
            ASSERT_FALSE(r.saver->waitExit(100ms).has_value())
                << r.server.display() << " ended by itself; " << readFile(r.dir.path() / "stderr");
    }
    for (Run& r : runs) {
        ChildSetup quiet;
        quiet.env = {"DISPLAY=" + r.server.display()};
        Process move({"xdotool", "mousemove_relative", "1", "0"}, quiet);
        ASSERT_EQ(move.waitExit(10s), 0);
        EXPECT_EQ(r.saver->waitExit(20s), 0) << r.server.display() << "; " << readFile(r.dir.path() / "stderr");
        EXPECT_EQ(readFile(r.dir.path() / "stderr"), "");
    }
}

// Without any display.
class SaverWithoutDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("LD_LIBRARY_PATH", SSZEK_LIB_DIR, 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(SaverWithoutDisplay, ConfigureSwitchPrintsTheAboutText) {
    Process p({kSszek, "/c"}, true);
    const std::string out = p.output();
    EXPECT_EQ(p.waitExit(10s), 0);
    EXPECT_NE(out.find("SCRNSAVE:ZEK"), std::string::npos) << out;
    EXPECT_NE(out.find("設定"), std::string::npos) << out;  // says it has no settings
}

TEST_F(SaverWithoutDisplay, RunningSaysSoAndHowToRecord) {
    Saver saver({});
    EXPECT_EQ(saver.waitExit(10s), 1);
    const std::string errors = saver.errors();
    EXPECT_EQ(errors.rfind("sszek: ", 0), 0u) << errors;
    EXPECT_NE(errors.find("--record"), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
}

TEST_F(SaverWithoutDisplay, ARecordingWithoutItsTextSaysWhatToInstallAndWritesNoFrame) {
    for (const MissingText& c : kMissingText) {
        Without missing(c);
        TempDir out;
        Saver saver({"--record", (out.path() / "frames").string(), "--duration", "2", "--size", "64x48"});
        EXPECT_EQ(saver.waitExit(10s), 1) << c.name;
        expectTheLineFor(c, saver.errors());
        std::error_code ec;
        EXPECT_TRUE(!fs::exists(out.path() / "frames") || fs::is_empty(out.path() / "frames", ec)) << c.name;
    }
}

}  // namespace
