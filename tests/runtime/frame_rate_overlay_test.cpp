// The frame-rate line: where it is drawn, what it counts, and that no
// control's picture ever holds it.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "runtime/frame_rate_overlay.h"
#include "runtime/runtime.h"
#include "surface_rig.h"

#include <regex>

namespace {

using namespace sszek;

constexpr std::uint32_t kDarkBlue = 0x000040;

struct Rig : test::SurfaceRig {
    // Something changes ten times a second.
    runtime::Timer ticker{rt, "Ticker", 100, true};
    bool lit = false;
    Rig() {
        surface.cls();
        ticker.onTick = [this] {
            lit = !lit;
            surface.line({3000, 1500}, {3300, 1800}, lit ? 0xFFFFFF : 0x400000,
                         runtime::PictureBox::LineKind::FilledBox);
        };
        frame();
    }
    // Pixels of the presented frame inside `r` that are not the surface's blue.
    int inkIn(platform::PixelRect r) const {
        int ink = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) ink += display.pixel(x, y) != kDarkBlue;
        return ink;
    }
};

TEST(FrameRateOverlay, AppearsAfterTheFirstSecondInTheBottomLeftCorner) {
    Rig r;
    runtime::FrameRateOverlay overlay(r.rt);
    r.rt.runUntil(900);
    EXPECT_EQ(overlay.text(), "");
    EXPECT_TRUE(overlay.bounds().empty());
    EXPECT_EQ(r.inkIn({0, 200, 160, 40}), 0);

    r.rt.runUntil(1000);
    const platform::PixelRect b = overlay.bounds();
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y + b.height, 240);
    EXPECT_LT(b.height, 30);
    EXPECT_TRUE(std::regex_match(overlay.text(), std::regex(R"(FPS: \d+\.\d  CPU: \d+%)"))) << overlay.text();
    // A black box with light text in it; nothing of it above its bounds.
    EXPECT_EQ(r.display.pixel(b.x, b.y), 0u);
    int light = 0;
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x) light += (r.display.pixel(x, y) & 0xFF) > 0xC0;
    EXPECT_GT(light, 20);
    EXPECT_EQ(r.inkIn({0, 0, 320, b.y}) - r.inkIn({200, 100, 21, 21}), 0);
}

TEST(FrameRateOverlay, CountsThePresentedFramesPerSecondOfTheShowsClock) {
    Rig r;
    runtime::FrameRateOverlay overlay(r.rt);
    r.rt.runUntil(1000);
    // The ticker's frames from 100 to 900 ms; the one at 1000 ms is shown
    // with the new line and counts in the next second.
    EXPECT_EQ(overlay.text().substr(0, 9), "FPS: 9.0 ");
    r.rt.runUntil(3000);
    EXPECT_EQ(overlay.text().substr(0, 10), "FPS: 10.0 ");
    r.ticker.setEnabled(false);
    r.rt.runUntil(5000);
    // Only its own refresh is left, once a second at most.
    EXPECT_LE(std::stod(overlay.text().substr(5)), 1.0);
}

TEST(FrameRateOverlay, StaysOutOfEveryPictureTheShowKeeps) {
    Rig r;
    {
        runtime::FrameRateOverlay overlay(r.rt);
        r.rt.runUntil(2000);
        ASSERT_GT(r.inkIn(overlay.bounds()), 0);
        // Whatever the surface draws under the line, the line stays on top.
        r.surface.cls();
        r.rt.runUntil(2050);
        EXPECT_EQ(r.display.pixel(overlay.bounds().x, overlay.bounds().y), 0u);
    }
    // Gone with its owner: the surface's own picture shows there again.
    r.rt.present();
    EXPECT_EQ(r.inkIn({0, 200, 160, 40}), 0);
}

}  // namespace
