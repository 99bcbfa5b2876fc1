// The back end's desktop: on a compositor with screencopy each output's
// pixels at its monitor's place, read before the surfaces show; on one
// without (weston), none, and the back end goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/wayland/wayland_platform.h"
#include "support/eventually.h"
#include "support/headless_sway.h"
#include "support/png_writer.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using sszek::platform::Image;
using sszek::platform::PixelRect;

// WAYLAND_DISPLAY names `socket` and DISPLAY nothing, while it lives.
class OnlyWayland {
public:
    // The old values are copied out before setenv, which may invalidate the pointers getenv gave.
    // A variable that was not set leaves no entry.
    explicit OnlyWayland(const std::string& socket) {
        for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
        ::setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
        ::unsetenv("DISPLAY");
    }
    ~OnlyWayland() {
        ::unsetenv("WAYLAND_DISPLAY");
        // A variable without an entry was unset before and stays so: DISPLAY since the
        // constructor, WAYLAND_DISPLAY since the line above.
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Scales each position to 0..255, so the last column and row reach 255: picture(1920, 1080, 0x30)
// runs from 0x000030 at the top left to 0xFFFF30 at the bottom right, and x = 960 gives red 960 *
// 255 / 1919 = 127. Width and height must be at least 2, or the division is by zero.
Image picture(int width, int height, std::uint32_t blue) {
    Image image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<std::size_t>(y) * width + x] =
                std::uint32_t(x * 255 / (width - 1)) << 16 | std::uint32_t(y * 255 / (height - 1)) << 8 | blue;
    return image;
}

// Copies r row by row without checking that it lies inside the image. In a picture 3200 wide, a
// rectangle at x = 1920 with width 1280 takes pixels 5120 to 6399 for y = 1.
Image crop(const Image& image, const PixelRect& r) {
    Image part{r.width, r.height, {}};
    for (int y = r.y; y < r.y + r.height; ++y)
        part.pixels.insert(part.pixels.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width + r.x,
                           image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width + r.x + r.width);
    return part;
}

TEST(WaylandDesktop, EachMonitorHoldsItsOutputsPixels) {
    if (!sszek::test::haveProgram("swaybg")) FAIL() << "swaybg is not installed (apt-get install swaybg)";
    sszek::test::HeadlessSway sway;
    if (!sway.running()) FAIL() << sway.problem();
    const Image backgrounds[] = {picture(1920, 1080, 0x30), picture(1280, 1024, 0x90)};
    for (int i = 0; i < 2; ++i) {
        const std::string output = "HEADLESS-" + std::to_string(i + 1);
        const auto file = sway.runtimeDir() / (output + ".png");
        ASSERT_TRUE(sszek::test::writePng(file, backgrounds[i].width, backgrounds[i].height, backgrounds[i].pixels));
        ::chmod(file.c_str(), 0644);
        ASSERT_EQ(sway.command({"output", output, "bg", file.string(), "fill"}), 0);
    }
    OnlyWayland wayland(sway.waylandSocket());
    // swaybg draws a moment after sway takes the command.
    std::string last;
    const bool shown = sszek::test::eventually(
        [&] {
            // A fresh platform for each look, so the desktop is read anew. The test calls show on
            // none of them, which keeps the backgrounds uncovered.
            const auto platform = sszek::platform::wayland::openPlatform({});
            const auto monitors = platform->monitors();
            if (monitors.size() != 2) {
                last = std::to_string(monitors.size()) + " monitors";
                return false;
            }
            const auto desktop = platform->readDesktop();
            if (!desktop) {
                last = "no desktop";
                return false;
            }
            // The monitor rectangles are in the surface's coordinates and crop applies them to the
            // desktop, so the two sizes have to agree before it runs.
            if (desktop->width != platform->screen().size.width || desktop->height != platform->screen().size.height) {
                last = "a desktop of another size than the surface";
                return false;
            }
            for (const auto& m : monitors) {
                const Image part = crop(*desktop, m.rect);
                // The vectors compare as flat lists, so the width is checked too: with 1920 * 1080
                // equal pixels and a width of 1920 the height can only be 1080. Either monitor may
                // hold either picture.
                const bool one = part.pixels == backgrounds[0].pixels && m.rect.width == 1920;
                const bool two = part.pixels == backgrounds[1].pixels && m.rect.width == 1280;
                if (!one && !two) {
                    last = "the monitor at " + std::to_string(m.rect.x) + " holds another picture";
                    return false;
                }
            }
            return true;
        },
        std::chrono::seconds(15));
    EXPECT_TRUE(shown) << last;
}

TEST(WaylandDesktop, WestonHasNoneAndTheSurfaceStays) {
    if (!sszek::test::haveProgram("weston")) FAIL() << "weston is not installed (apt-get install weston)";
    sszek::test::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    sszek::test::ChildSetup setup;
    setup.env = {"XDG_RUNTIME_DIR=" + runtime.path().string(), "DISPLAY", "WAYLAND_DISPLAY"};
    setup.outputFile = (runtime.path() / "weston.log").string();
    setup.errorToOutput = true;
    sszek::test::Process weston(
        {"weston", "--backend=headless-backend.so", "--use-pixman", "--socket=sszek-test", "--idle-time=0"}, setup);
    const auto socket = runtime.path() / "sszek-test";
    // The socket file appears when weston sets up its listening; opening the platform sooner would
    // find no compositor.
    ASSERT_TRUE(sszek::test::eventually([&] { return std::filesystem::is_socket(socket); }, std::chrono::seconds(20)))
        << sszek::test::readFile(runtime.path() / "weston.log");
    // libwayland takes a full path as it is, so the test's own XDG_RUNTIME_DIR need not point at
    // weston's directory.
    OnlyWayland wayland(socket.string());
    const auto platform = sszek::platform::wayland::openPlatform({});
    EXPECT_FALSE(platform->readDesktop());
    // The surface is still there to show, and the show goes on.
    EXPECT_FALSE(platform->monitors().empty());
    platform->show();
    // With a limit of zero, finding no event is as good as finding one that is not Close.
    const auto event = platform->waitInput(std::chrono::milliseconds(0));
    EXPECT_TRUE(!event || event->kind != sszek::platform::InputKind::Close);
    weston.signal(SIGTERM);
}

}  // namespace
