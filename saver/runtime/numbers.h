// The number rules the saver's formulas rely on.
#pragma once

#include <cmath>
#include <cstdint>

namespace sszek::runtime {

// Int(): rounds down, whatever the sign.
inline double Int(double x) { return std::floor(x); }

// Storing a fractional value into an integer: nearest, an exact half to the
// even neighbour; out-of-range values saturate rather than wrap.
inline std::int16_t CInt(double x) {
    double r = std::nearbyint(x);  // the default rounding mode is to-nearest-even
    if (r > 32767.0) return 32767;
    if (r < -32768.0) return -32768;
    return static_cast<std::int16_t>(r);
}

// Colours are 0x00BBGGRR with red in the low byte.
using Colour = std::uint32_t;

inline Colour RGB(int red, int green, int blue) {
    auto level = [](int v) { return static_cast<Colour>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return level(red) + 256u * level(green) + 65536u * level(blue);
}

inline int redOf(Colour c) { return static_cast<int>(c & 0xFF); }
inline int greenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int blueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }

}  // namespace sszek::runtime
