// The clock scene on a wlroots compositor shows the outline of what each
// output showed before the saver covered it, as on X: sszek on a headless
// sway whose two outputs have backgrounds we know, photographed with grim.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>

#include "support/eventually.h"
#include "support/headless_sway.h"
#include "support/png_writer.h"
#include "support/xvfb.h"

namespace {

using sszek::test::Screenshot;

const std::string kSszek = SSZEK_BIN_DIR "/sszek";

struct Box {
    int x, y, width, height;
};

// A desktop with windows at places of its own on each output.
Screenshot desktopWith(int width, int height, std::uint32_t background, const std::vector<Box>& windows) {
    Screenshot d{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, background)};
    std::uint32_t colour = 0xC08020;
    for (const Box& b : windows) {
        for (int y = b.y; y < b.y + b.height; ++y)
            std::fill_n(&d.pixels[static_cast<std::size_t>(y) * width + b.x], b.width, colour);
        colour = (colour * 7 + 0x305070) & 0xFFFFFF;
    }
    return d;
}

// The outline the saver makes of a desktop: each pixel exclusive-or its
// upper-left neighbour (none on the top row and the left column).
Screenshot outlineOf(const Screenshot& d) {
    Screenshot o = d;
    for (int y = 1; y < d.height; ++y)
        for (int x = 1; x < d.width; ++x) o.pixels[static_cast<std::size_t>(y) * d.width + x] ^= d.pixel(x - 1, y - 1);
    return o;
}

// "" when `shot` is `outline` but for one box no larger than the clock's
// (its words and frame), else how it differs.
std::string showsOutline(const std::optional<Screenshot>& shot, const Screenshot& outline) {
    if (!shot) return "grim took no picture";
    if (shot->width != outline.width || shot->height != outline.height)
        return "the output is " + std::to_string(shot->width) + "x" + std::to_string(shot->height);
    int left = shot->width, top = shot->height, right = -1, bottom = -1;
    for (int y = 0; y < shot->height; ++y)
        for (int x = 0; x < shot->width; ++x)
            if (shot->pixel(x, y) != outline.pixel(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return "";
    if (right - left < shot->width / 2 && bottom - top < shot->height / 3) return "";
    return "the picture differs from the outline from " + std::to_string(left) + "," + std::to_string(top) + " to " +
           std::to_string(right) + "," + std::to_string(bottom);
}

TEST(DesktopOutlineOnSway, TheClockShowsEachOutputsOutline) {
    for (const char* tool : {"swaybg", "grim"})
        if (!sszek::test::haveProgram(tool)) FAIL() << tool << " is not installed (apt-get install " << tool << ")";
    sszek::test::HeadlessSway sway;
    if (!sway.running()) FAIL() << sway.problem();
    ASSERT_FALSE(sway.waylandSocket().empty());

    struct Output {
        std::string name;
        Screenshot desktop;
    };
    const Output outputs[] = {
        {"HEADLESS-1", desktopWith(1920, 1080, 0x203040, {{200, 150, 700, 450}, {1100, 300, 600, 500}})},
        {"HEADLESS-2", desktopWith(1280, 1024, 0x402020, {{100, 100, 500, 400}, {700, 600, 400, 300}})},
    };
    auto grim = [&](const std::string& output) {
        return sszek::test::parsePpm(sszek::test::capture(
            {"env", "WAYLAND_DISPLAY=" + sway.waylandSocket(), "grim", "-o", output, "-t", "ppm", "-"}));
    };
    for (const Output& o : outputs) {
        const auto file = sway.runtimeDir() / (o.name + ".png");
        ASSERT_TRUE(sszek::test::writePng(file, o.desktop.width, o.desktop.height, o.desktop.pixels));
        ::chmod(file.c_str(), 0644);
        ASSERT_EQ(sway.command({"output", o.name, "bg", file.string(), "fill"}), 0);
        ASSERT_TRUE(sszek::test::eventually(
            [&] {
                const auto shot = grim(o.name);
                return shot && shot->pixels == o.desktop.pixels;
            },
            std::chrono::seconds(10)))
            << o.name << " never showed its background";
    }

    sszek::test::TempDir runtime;
    sszek::test::ChildSetup setup;
    setup.env = {"DISPLAY", "WAYLAND_DISPLAY=" + sway.waylandSocket(), "XDG_RUNTIME_DIR=" + runtime.path().string()};
    setup.outputFile = (runtime.path() / "log").string();
    setup.errorToOutput = true;
    sszek::test::Process saver({kSszek, "--scene", "6"}, setup);
    ASSERT_TRUE(saver.started());
    for (const Output& o : outputs) {
        SCOPED_TRACE(o.name);
        const Screenshot outline = outlineOf(o.desktop);
        std::string last;
        sszek::test::eventually(
            [&] {
                last = showsOutline(grim(o.name), outline);
                return last.empty();
            },
            std::chrono::seconds(30));
        EXPECT_EQ(last, "") << sszek::test::readFile(runtime.path() / "log");
    }
    saver.signal(SIGTERM);
    EXPECT_EQ(saver.waitExit(std::chrono::seconds(10)), 0) << sszek::test::readFile(runtime.path() / "log");
}

}  // namespace
