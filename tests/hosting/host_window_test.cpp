// sszek as a host's hack: it draws into the window it is given, at that
// window's size or as a scaled preview, with text sized from the display's
// DPI; it follows resizes, takes no input and ends cleanly on SIGTERM.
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
    if (!server.running()) GTEST_SKIP() << server.problem();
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

    host.resize(800, 600);
    EXPECT_TRUE(eventually([&] { return covered(800, 600); }, 15s)) << "sszek did not follow the resize";

    hack.signal(SIGTERM);
    const auto status = hack.waitExit(5s);
    ASSERT_TRUE(status.has_value()) << "sszek did not end on SIGTERM";
    EXPECT_EQ(*status, 0);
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
    if (!haveProgram("Xvfb") || !haveProgram("import") || !haveProgram("xrdb"))
        GTEST_SKIP() << "needs Xvfb, ImageMagick's import and xrdb (apt-get install xvfb imagemagick x11-xserver-utils)";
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
    ::testing::Values(SizeCase{"Preview320x240", "320x240 preview window (a 640x480 screen scaled down)", 320, 240, 0, 0.5},
                      SizeCase{"Window1024x768At96Dpi", "1024x768 window at 96 DPI", 1024, 768, 96, 1.0},
                      SizeCase{"Window800x600AtXftDpi192", "800x600 window at Xft.dpi 192", 800, 600, 192, 2.0}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sszek::test
