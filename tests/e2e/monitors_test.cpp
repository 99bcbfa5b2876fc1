// sszek on a desk of two monitors of different sizes side by side (a nested
// Xephyr with two heads), and on RandR outputs that change while it runs
// (Xwayland under a headless sway): each monitor plays its own show, nothing
// is drawn where no monitor is, a key ends them all, and a monitor taken
// away is followed.
#include "support/eventually.h"
#include "support/headless_sway.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/xephyr.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <algorithm>
#include <climits>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using sszek::test::ChildSetup;
using sszek::test::eventually;
using sszek::test::Process;
using sszek::test::readFile;
using sszek::test::Screenshot;
using sszek::test::TempDir;

constexpr std::uint32_t kDarkBlue = 0x000040;
const std::string kSszek = SSZEK_BIN_DIR "/sszek";

struct Rect {
    int x, y, width, height;
};
constexpr Rect kLeft{0, 0, 1920, 1080}, kRight{1920, 0, 1280, 1024}, kStrip{1920, 1024, 1280, 56};

// Whether anything but the monitor's own plain colour shows in it.
bool busy(const Screenshot& shot, const Rect& m) {
    const std::uint32_t plain = shot.pixel(m.x, m.y);
    return !shot.uniform(m.x, m.y, m.width, m.height, plain);
}

// The middle of the white pixels inside `m`.
std::optional<std::pair<double, double>> whiteCentre(const Screenshot& shot, const Rect& m) {
    int x0 = INT_MAX, x1 = -1, y0 = INT_MAX, y1 = -1;
    for (int y = m.y; y < m.y + m.height; ++y)
        for (int x = m.x; x < m.x + m.width; ++x)
            if (shot.pixel(x, y) == 0xFFFFFF) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return std::nullopt;
    return std::pair{(x0 + x1) / 2.0, (y0 + y1) / 2.0};
}

struct Saver {
    TempDir dir;
    std::unique_ptr<Process> process;
    explicit Saver(std::vector<std::string> args) {
        args.insert(args.begin(), kSszek);
        ChildSetup setup;
        setup.errorFile = (dir.path() / "stderr").string();
        process = std::make_unique<Process>(args, setup);
    }
    std::string errors() const { return readFile(dir.path() / "stderr"); }
};

class TwoHeads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sszek::test::haveProgram("xdotool")) << "needs xdotool (apt-get install xdotool)";
        ASSERT_TRUE(sszek::test::haveProgram("import")) << "needs ImageMagick (apt-get install imagemagick)";
        ::setenv("LD_LIBRARY_PATH", SSZEK_LIB_DIR, 1);
        server_.emplace();
        ASSERT_TRUE(server_->running()) << server_->problem();
    }
    void TearDown() override { server_.reset(); }
    std::optional<sszek::test::Xephyr> server_;
};

TEST_F(TwoHeads, EachMonitorPlaysItsOwnShowAndAKeyEndsBoth) {
    Saver saver({"--seed", "7"});
    bool left = false, right = false, coveredOnce = false;
    // Scenes start at 5 s and each lasts seconds; both monitors show one
    // within the first half minute, and the strip below the smaller one
    // never holds anything.
    const bool both = eventually(
        [&] {
            const auto shot = server_->screenshot();
            if (!shot || shot->width != 3200) return false;
            // Once the show covers the screen.
            coveredOnce = coveredOnce || shot->pixel(0, 0) == kDarkBlue;
            if (coveredOnce) {
                EXPECT_TRUE(shot->uniform(kStrip.x, kStrip.y, kStrip.width, kStrip.height, kDarkBlue))
                    << "something was drawn where no monitor is";
            }
            left = left || busy(*shot, kLeft);
            right = right || busy(*shot, kRight);
            return left && right;
        },
        60s);
    EXPECT_TRUE(coveredOnce);
    EXPECT_TRUE(both) << "left " << left << ", right " << right << "; " << saver.errors();
    ASSERT_FALSE(saver.process->waitExit(0ms).has_value()) << saver.errors();
    Process key({"xdotool", "key", "a"}, ChildSetup{});
    EXPECT_EQ(key.waitExit(10s), 0);
    EXPECT_EQ(saver.process->waitExit(10s), 0) << saver.errors();
    EXPECT_EQ(saver.errors(), "");
}

TEST_F(TwoHeads, TheClockSitsInTheMiddleOfEachMonitor) {
    Saver saver({"--scene", "6"});
    // The clock comes at 5 s and stays ten seconds.
    std::optional<Screenshot> shot;
    const bool shown = eventually(
        [&] {
            shot = server_->screenshot();
            return shot && shot->width == 3200 && whiteCentre(*shot, kLeft) && whiteCentre(*shot, kRight);
        },
        30s);
    ASSERT_TRUE(shown) << saver.errors();
    for (const Rect& m : {kLeft, kRight}) {
        const auto centre = whiteCentre(*shot, m);
        EXPECT_NEAR(centre->first, m.x + m.width / 2.0, 20) << m.x;
        EXPECT_NEAR(centre->second, m.y + m.height / 2.0, 20) << m.x;
    }
    saver.process->signal(SIGTERM);
    EXPECT_EQ(saver.process->waitExit(10s), 0) << saver.errors();
}

// A monitor that goes (its output moved over the other, as a mirror) takes
// its show along; the other plays on and the program ends as usual.
TEST(ChangingMonitors, AMonitorTakenAwayIsFollowed) {
    ::setenv("LD_LIBRARY_PATH", SSZEK_LIB_DIR, 1);
    sszek::test::HeadlessSway sway({"1920x1080", "1280x1024"});
    ASSERT_TRUE(sway.running()) << sway.problem();
    Saver saver({"--seed", "7"});
    ASSERT_FALSE(saver.process->waitExit(0ms).has_value()) << saver.errors();
    for (const std::vector<std::string>& change :
         {std::vector<std::string>{"output", "HEADLESS-2", "position", "0", "0"},
          std::vector<std::string>{"output", "HEADLESS-2", "position", "1920", "0"}}) {
        ASSERT_EQ(sway.command(change), 0);
        // Through the first scenes (at 5 s and after) it plays on.
        const auto until = std::chrono::steady_clock::now() + 8s;
        while (std::chrono::steady_clock::now() < until) {
            ASSERT_FALSE(saver.process->waitExit(200ms).has_value())
                << "ended after " << change[3] << "," << change[4] << ": " << saver.errors();
        }
    }
    saver.process->signal(SIGTERM);
    EXPECT_EQ(saver.process->waitExit(10s), 0) << saver.errors();
    EXPECT_EQ(saver.errors(), "");
}

}  // namespace
