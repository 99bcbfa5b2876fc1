// A saver form on a headless screen with the virtual clock, loaded and shown
// as the program does, for driving the scenes tick by tick.
#pragma once

#include "support/headless_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace sszek::test {

// Shown, with the aphorisms of library seed `aphorismSeed`.
struct FormFixture : UtcZone, HeadlessForm {
    explicit FormFixture(platform::PixelSize size = {640, 480}, std::uint64_t seed = 1,
                         std::optional<std::uint16_t> aphorismSeed = 0)
        : HeadlessForm(size, seed, aphorismSeed) {
        show();
    }

    double W() const { return rt.screenWidth(); }
    double H() const { return rt.screenHeight(); }
};

// The fixture's picture box cleared and set up as the terminal scene sets
// it up: white 12-point text, not bold, on dark blue.
inline runtime::PictureBox& terminalPicture(FormFixture& x) {
    runtime::PictureBox& p = x.f.Picture1;
    p.cls();
    p.setBackColor(shell::kDarkBlue);
    p.setFontSize(12);
    p.setForeColor(shell::kWhite);
    p.setFontBold(false);
    return p;
}

// The label's place on the screen in pixels, clipped to it.
inline platform::PixelRect onScreen(const runtime::Control& c, platform::PixelSize screen) {
    platform::PixelRect r = c.screenRect();
    const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
    const int x1 = std::min(screen.width, r.x + r.width), y1 = std::min(screen.height, r.y + r.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The brightest red level inside a rectangle of the presented frame.
inline int brightestRed(const platform::HeadlessPlatform& d, platform::PixelRect r) {
    int best = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) best = std::max(best, static_cast<int>((d.pixel(x, y) >> 16) & 0xFF));
    return best;
}

// Pixels of the presented frame that are not the dark-blue background.
inline int inkOutside(const platform::HeadlessPlatform& d, platform::PixelRect inside) {
    const auto s = d.screen().size;
    int n = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const bool in =
                x >= inside.x && x < inside.x + inside.width && y >= inside.y && y < inside.y + inside.height;
            if (!in && d.pixel(x, y) != kDarkBluePixel) ++n;
        }
    return n;
}

}  // namespace sszek::test
