// Which rectangles of a frame may go to the window as a fill: only those whose
// every pixel has one colour (the unused top byte aside), looking at nothing
// outside the rectangle.
#include <gtest/gtest.h>

#include "platform/x11/x11_solid_fill.h"

#include <vector>

namespace {

using namespace sszek::platform;

constexpr int kWidth = 7, kHeight = 5, kStride = 8;  // a padded row, as windows have

struct Case {
    const char* what;
    PixelRect rect;
    std::vector<std::pair<int, int>> odd;  // pixels set to another colour
    std::uint32_t oddColour;
    bool uniform;
};

TEST(SolidFill, OnlyRectanglesOfOneColourAreFills) {
    const Case cases[] = {
        {"all one colour", {0, 0, kWidth, kHeight}, {}, 0, true},
        {"the last pixel differs", {0, 0, kWidth, kHeight}, {{kWidth - 1, kHeight - 1}}, 0x000041, false},
        {"the end of the first row differs", {0, 0, kWidth, kHeight}, {{kWidth - 1, 0}}, 0x010040, false},
        {"the first pixel differs", {0, 0, kWidth, kHeight}, {{0, 0}}, 0x000000, false},
        {"only the unused top byte differs", {0, 0, kWidth, kHeight}, {{3, 2}}, 0xFF000040, true},
        {"what differs lies outside", {1, 1, 3, 2}, {{0, 0}, {4, 1}, {1, 3}}, 0xFFFFFF, true},
        {"what differs lies just inside", {1, 1, 3, 2}, {{3, 2}}, 0xFFFFFF, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kStride) * kHeight, 0x000040);
        // The padding beyond each row is not part of the picture.
        for (int y = 0; y < kHeight; ++y) pixels[static_cast<std::size_t>(y) * kStride + kWidth] = 0x123456;
        for (auto [x, y] : c.odd) pixels[static_cast<std::size_t>(y) * kStride + x] = c.oddColour;
        const FrameBuffer frame{reinterpret_cast<std::uint8_t*>(pixels.data()), kWidth, kHeight, kStride * 4};
        std::uint32_t rgb = 0xDEAD;
        EXPECT_EQ(x11::uniformColour(frame, c.rect, &rgb), c.uniform) << c.what;
        if (c.uniform) {
            EXPECT_EQ(rgb, 0x000040u) << c.what;
        }
    }
}

}  // namespace
