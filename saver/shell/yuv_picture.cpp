/*
 * Keeps a planar 4:2:0 copy of an RGB picture for the video encoder. The constructor makes it
 * black, and each update converts only the 2x2 blocks a changed rectangle touches, so the result
 * is right only if every change is passed on.
 */
#include "shell/yuv_picture.h"

#include <algorithm>

namespace sszek::shell {
namespace {

// Integer BT.601 with weights in 256ths, the 128 rounding: black gives 16 and white (56228 >> 8) +
// 16 = 235.
std::uint8_t lumaOf(int r, int g, int b) {
    return static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
// The weights add up to zero, so any grey gives 128; pure blue gives 240.
std::uint8_t blueDifference(int r, int g, int b) {
    return static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
std::uint8_t redDifference(int r, int g, int b) {
    return static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

}  // namespace

// One full plane of luma and two quarter planes of colour make 3/2 bytes per pixel. The planes'
// size uses width_ and height_, which must stay declared before them.
YuvPicture::YuvPicture(platform::PixelSize size)
    : size_(size),
      width_((size.width + 1) & ~1),
      height_((size.height + 1) & ~1),
      planes_(static_cast<std::size_t>(width_) * height_ * 3 / 2) {
    // Black throughout, the padding included.
    std::fill(planes_.begin(), planes_.begin() + static_cast<std::ptrdiff_t>(width_) * height_, lumaOf(0, 0, 0));
    std::fill(planes_.begin() + static_cast<std::ptrdiff_t>(width_) * height_, planes_.end(), 128);
}

void YuvPicture::update(std::span<const std::uint32_t> picture, platform::PixelRect rect) {
    // Whole 2x2 blocks: each shares one pair of colour differences.
    const int x0 = std::max(0, rect.x) & ~1, y0 = std::max(0, rect.y) & ~1;
    // With x = 3 and width 2 the columns 2 to 5 are converted; the limit is the padded width, so
    // an odd last column gets its whole block.
    const int x1 = std::min(width_, (rect.x + rect.width + 1) & ~1);
    const int y1 = std::min(height_, (rect.y + rect.height + 1) & ~1);
    std::uint8_t* luma = planes_.data();
    std::uint8_t* blue = luma + static_cast<std::size_t>(width_) * height_;
    std::uint8_t* red = blue + static_cast<std::size_t>(width_ / 2) * (height_ / 2);
    auto pixel = [&](int x, int y) -> std::uint32_t {
        if (x >= size_.width || y >= size_.height) return 0;  // the padding is black
        return picture[static_cast<std::size_t>(y) * size_.width + x];
    };
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            int sr = 0, sg = 0, sb = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const std::uint32_t p = pixel(x + dx, y + dy);
                    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
                    luma[static_cast<std::size_t>(y + dy) * width_ + x + dx] = lumaOf(r, g, b);
                    sr += r;
                    sg += g;
                    sb += b;
                }
            const std::size_t c = static_cast<std::size_t>(y / 2) * (width_ / 2) + x / 2;
            // Colour comes from the block's average, and the added 2 rounds the division by four.
            // Padding counts as black in it.
            blue[c] = blueDifference((sr + 2) >> 2, (sg + 2) >> 2, (sb + 2) >> 2);
            red[c] = redDifference((sr + 2) >> 2, (sg + 2) >> 2, (sb + 2) >> 2);
        }
}

}  // namespace sszek::shell
