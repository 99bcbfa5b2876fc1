#include "shell/information_icon.h"

#include <algorithm>
#include <cmath>

namespace sszek::shell {
namespace {

// Designed on a 32-pixel grid, as the classic icons are.
constexpr double kGrid = 32.0;
constexpr double kRadius = 15.5;
constexpr double kCentre = 16.0;
// The letter: a dot above a stem with rounded ends.
constexpr double kDotY = 9.0, kDotRadius = 2.4;
constexpr double kStemTop = 13.2, kStemBottom = 24.6, kStemHalfWidth = 2.1;
// Samples per pixel across and down: enough for a smooth edge.
constexpr int kSamples = 4;

struct Rgb {
    double r, g, b;
};

Rgb rgbOf(std::uint32_t p) {
    return {static_cast<double>(p >> 16 & 0xFF), static_cast<double>(p >> 8 & 0xFF), static_cast<double>(p & 0xFF)};
}

// The disc's blue, lighter at the top as if lit from above.
Rgb discAt(double y) {
    const double t = std::clamp(y / kGrid, 0.0, 1.0);
    return {62 + (22 - 62) * t, 138 + (94 - 138) * t, 232 + (196 - 232) * t};
}

bool inLetter(double x, double y) {
    const double dx = x - kCentre;
    if (dx * dx + (y - kDotY) * (y - kDotY) <= kDotRadius * kDotRadius) return true;
    if (std::abs(dx) > kStemHalfWidth) return false;
    // Rounded ends: a half disc of the stem's width at each.
    const double top = kStemTop + kStemHalfWidth, bottom = kStemBottom - kStemHalfWidth;
    if (y >= top && y <= bottom) return true;
    const double end = y < top ? top : bottom;
    return dx * dx + (y - end) * (y - end) <= kStemHalfWidth * kStemHalfWidth;
}

}  // namespace

platform::Image informationIcon(int size, std::uint32_t background) {
    platform::Image icon;
    if (size <= 0) return icon;
    icon.width = icon.height = size;
    icon.pixels.resize(static_cast<std::size_t>(size) * size);
    const Rgb under = rgbOf(background);
    const double unit = kGrid / size;  // grid units per pixel
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = (px + (sx + 0.5) / kSamples) * unit;
                    const double y = (py + (sy + 0.5) / kSamples) * unit;
                    const double dx = x - kCentre, dy = y - kCentre;
                    Rgb c = under;
                    if (dx * dx + dy * dy <= kRadius * kRadius) c = inLetter(x, y) ? Rgb{255, 255, 255} : discAt(y);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                }
            constexpr double n = kSamples * kSamples;
            auto level = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v / n), 0L, 255L)); };
            icon.pixels[static_cast<std::size_t>(py) * size + px] =
                level(sum.r) << 16 | level(sum.g) << 8 | level(sum.b);
        }
    return icon;
}

}  // namespace sszek::shell
