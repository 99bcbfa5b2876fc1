// How a true-colour visual packs red, green and blue into a pixel value, and
// the frame's 0x00RRGGBB turned into one.
#pragma once

#include <cstdint>

namespace sszek::platform::x11 {

class PixelFormat {
public:
    PixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask);

    // The pixel value nearest to `rgb` (0x00RRGGBB; the top byte is ignored).
    unsigned long pixel(std::uint32_t rgb) const {
        return red_.place(rgb >> 16 & 0xFF) | green_.place(rgb >> 8 & 0xFF) | blue_.place(rgb & 0xFF);
    }
    // Whether the pixel values are the frame's own: 8 bits each, 0x00RRGGBB.
    bool isFrameFormat() const { return frameFormat_; }

private:
    // One 8-bit channel placed into a wider or narrower field of the pixel,
    // rounded to the nearest level.
    struct Field {
        int shift = 0;
        unsigned long max = 0;
        explicit Field(unsigned long mask);
        unsigned long place(std::uint32_t level) const { return ((level * max + 127) / 255) << shift; }
    };
    Field red_, green_, blue_;
    bool frameFormat_;
};

}  // namespace sszek::platform::x11
