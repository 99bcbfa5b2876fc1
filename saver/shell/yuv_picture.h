// The picture a video encoder takes: 4:2:0 YUV (BT.601, limited range, as
// ffmpeg converts 0x00RRGGBB pixels by default), its size rounded up to even
// with black beyond the picture. It is kept up to date rectangle by
// rectangle, so a frame where little changed costs little to convert.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sszek::shell {

class YuvPicture {
public:
    explicit YuvPicture(platform::PixelSize size);

    // Converts the pixels of `rect` (and the rest of the 2x2 blocks it
    // touches) from `picture`, rows of size.width packed pixels.
    void update(std::span<const std::uint32_t> picture, platform::PixelRect rect);
    // The Y, U and V planes, one after the other.
    std::span<const std::uint8_t> bytes() const { return planes_; }
    // Its size: the picture's, rounded up to even.
    int width() const { return width_; }
    int height() const { return height_; }

private:
    platform::PixelSize size_;
    int width_, height_;
    std::vector<std::uint8_t> planes_;
};

}  // namespace sszek::shell
