/*
 * Splits each colour mask into the shift and top level that place() works with: 0xF800 gives shift
 * 11 and max 31.
 */
#include "platform/x11/x11_pixel_format.h"

#include <bit>

namespace sszek::platform::x11 {

PixelFormat::Field::Field(unsigned long mask) {
    // A zero mask has no lowest bit to find; max stays 0, so place() yields 0.
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    max = mask >> shift;
}

PixelFormat::PixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask)
    : red_(redMask),
      green_(greenMask),
      blue_(blueMask),
      frameFormat_(redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF) {}

}  // namespace sszek::platform::x11
