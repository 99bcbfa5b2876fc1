// sszek as a host's hack: it draws into the window it is given, at that
// window's size or as a scaled preview, with text sized from the display's
// DPI; it follows resizes (the last of a burst), takes no input and ends
// cleanly on SIGTERM or when the window goes away.
#include "hosting_support.h"

#include <gtest/gtest.h>

#include <csignal>

namespace sszek::test {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> hackArgs(unsigned long window) {
    return {sszekPath(), "--window-id", std::to_string(window), "--scene", "1", "--seed", "1"};
}

void libraryPath() { ::setenv("LD_LIBRARY_PATH", SSZEK_LIB_DIR, 1); }

// The terminal scene's first line, once it is on the screen and holds still.
std::optional<Box> settledFirstLine(const Xvfb& server, int w, int h) {
    std::optional<Box> last, settled;
    eventually(
        [&] {
            auto shot = server.screenshot();
            if (!shot) return false;
            auto line = firstTextLine(*shot, w, h);
            if (line && last && line->width() == last->width() && line->height() == last->height()) {
                settled = line;
                return true;
            }
            last = line;
            return false;
        },
        20s);
    return settled;
}

TEST(HostWindow, FillsTheWindowFollowsItsResizeIgnoresInputAndEndsOnSigterm) {
    Xvfb server("1024x768x24");
    ASSERT_TRUE(server.running()) << server.problem();
    libraryPath();
    HostWindow host(640, 480);
    ASSERT_TRUE(host.ok());
    Process hack(hackArgs(host.id()));
    ASSERT_TRUE(hack.started());

    auto covered = [&](int w, int h) {
        auto shot = server.screenshot();
        // The bottom rows hold no text in the first scene; the right of the
        // window has no host green left anywhere.
        return shot && shot->uniform(0, h - 40, w, 40, kDarkBlue) && shot->uniform(w - 8, 0, 8, h, kDarkBlue) &&
               shot->uniform(w, 0, 8, h, 0x000000);  // nothing drawn outside it
    };
    EXPECT_TRUE(eventually([&] { return covered(640, 480); }, 15s)) << "the host window never turned dark blue";

    // Moving the pointer and typing end a saver on its own, not a hack.
    EXPECT_EQ(run({"xdotool", "mousemove", "100", "100", "mousemove", "300", "200", "key", "a", "click", "1"}), 0);
    EXPECT_FALSE(hack.waitExit(1500ms).has_value()) << "sszek ended on input under a host";

    // A burst, as a dialog dragged by its corner sends: the last size is the one that shows.
    host.resizeBurst(500, 0, {800, 600});
    EXPECT_TRUE(eventually([&] { return covered(800, 600); }, 15s)) << "sszek did not follow the resize";

    hack.signal(SIGTERM);
    const auto status = hack.waitExit(5s);
    ASSERT_TRUE(status.has_value()) << "sszek did not end on SIGTERM";
    EXPECT_EQ(*status, 0);
}

// A settings dialog closed while it is being resized: its window gets bursts
// of resizes and then goes away, all in one stream of requests, at one of
// several moments of sszek's life. A window that goes away is the host's
// "stop": sszek ends with 0 and says nothing, X errors least of all.
TEST(HostWindow, GoingAwayWhileResizedEndsTheShowQuietly) {
    Xvfb server("1024x768x24");
    ASSERT_TRUE(server.running()) << server.problem();
    libraryPath();
    TempDir dir;
    const std::string err = (dir.path() / "stderr").string();
    auto surfaceAt = [&](int x, int y) {
        auto shot = server.screenshot();
        return shot && shot->uniform(x, y, 30, 30, kDarkBlue);
    };
    enum Moment { kStarting, kShowing, kFollowedAResize };
    const char* const moments[] = {"while it starts", "once it shows", "once it followed a resize"};
    const int burstSizes[] = {1, 10, 200, 3000};
    for (int round = 0; round < 20; ++round) {
        const Moment moment = static_cast<Moment>(round % 3);
        const int bursts = 1 + round / 3 % 3;
        // A small window is a preview, scaled.
        const bool preview = round % 2 == 1;
        const int width = preview ? 320 : 640, height = preview ? 240 : 480;
        const std::string what = "round " + std::to_string(round) + ", " + (preview ? "a preview " : "") +
                                 moments[moment] + ", " + std::to_string(bursts) + " bursts";
        HostWindow host(width, height);
        ASSERT_TRUE(host.ok());
        Process hack(hackArgs(host.id()), false, err);
        ASSERT_TRUE(hack.started());
        // sszek has the window once it follows its changes; its first frame
        // comes later.
        ASSERT_TRUE(eventually([&] { return host.followed() || hack.waitExit(0ms); }, 15s) && host.followed())
            << what << ": sszek never took the window: " << readFile(err);
        if (moment >= kShowing) {
            ASSERT_TRUE(eventually([&] { return surfaceAt(width - 40, height - 40); }, 15s))
                << what << ": sszek never showed";
        }
        if (moment == kFollowedAResize) {
            host.resizeBurst(200, round, {800, 600});
            ASSERT_TRUE(eventually([&] { return surfaceAt(760, 560); }, 15s)) << what << ": no resize followed";
        }
        for (int b = 0; b < bursts; ++b)
            host.resizeBurst(burstSizes[(round + b) % 4], round * 7 + b, {300 + 50 * b, 200 + 40 * b});
        host.destroy();
        const auto status = hack.waitExit(15s);
        ASSERT_TRUE(status.has_value()) << what << ": sszek outlived its window";
        EXPECT_EQ(*status, 0) << what << ": " << readFile(err);
        EXPECT_EQ(readFile(err), "") << what;
    }
}

// The first line of the login scene in a host window of each size, at each
// DPI, against the same line in a 640x480 window at 96 DPI.
struct SizeCase {
    const char* name;
    const char* what;
    int width, height;
    int dpi;  // 0: no Xft.dpi resource
    double scale;
};

class TextSize : public ::testing::TestWithParam<SizeCase> {};

std::optional<Box> firstLineIn(int width, int height, int dpi) {
    Xvfb server("1024x768x24");
    if (!server.running()) return std::nullopt;
    if (dpi) {
        TempDir dir;
        const auto resources = dir.path() / "resources";
        std::ofstream(resources) << "Xft.dpi: " << dpi << "\n";
        if (run({"xrdb", "-nocpp", "-merge", resources.string()}) != 0) return std::nullopt;
    }
    HostWindow host(width, height);
    if (!host.ok()) return std::nullopt;
    Process hack(hackArgs(host.id()));
    auto line = settledFirstLine(server, width, height);
    hack.signal(SIGTERM);
    hack.waitExit(5s);
    return line;
}

TEST_P(TextSize, FollowsTheWindowAndTheDisplayDpi) {
    ASSERT_TRUE(haveProgram("Xvfb") && haveProgram("import") && haveProgram("xrdb"))
        << "needs Xvfb, ImageMagick's import and xrdb (apt-get install xvfb imagemagick x11-xserver-utils)";
    libraryPath();
    const SizeCase c = GetParam();
    const auto reference = firstLineIn(640, 480, 96);
    ASSERT_TRUE(reference.has_value()) << "no text in the 640x480 reference window";
    const auto line = firstLineIn(c.width, c.height, c.dpi);
    ASSERT_TRUE(line.has_value()) << "no text in the " << c.what;
    EXPECT_NEAR(static_cast<double>(line->width()) / reference->width(), c.scale, 0.12 * c.scale) << c.what;
    EXPECT_NEAR(static_cast<double>(line->height()) / reference->height(), c.scale, 0.25 * c.scale) << c.what;
    EXPECT_NEAR(static_cast<double>(line->top) / reference->top, c.scale, 0.25 * c.scale) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Hosting, TextSize,
    ::testing::Values(SizeCase{"Preview320x240", "320x240 preview window (a 640x480 screen scaled down)", 320, 240, 0,
                               0.5},
                      SizeCase{"Window1024x768At96Dpi", "1024x768 window at 96 DPI", 1024, 768, 96, 1.0},
                      SizeCase{"Window800x600AtXftDpi192", "800x600 window at Xft.dpi 192", 800, 600, 192, 2.0}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sszek::test
