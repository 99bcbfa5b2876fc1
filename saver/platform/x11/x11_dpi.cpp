/*
 * Reads the Xft.dpi resource and turns it into twips per pixel: 192 DPI gives 7.5.
 */
#include "platform/x11/x11_dpi.h"

#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>

namespace sszek::platform::x11 {

std::optional<double> resourceDpi(Display* display) {
    if (display == nullptr) return std::nullopt;
    const char* value = XGetDefault(display, "Xft", "dpi");
    if (value == nullptr) return std::nullopt;
    char* end = nullptr;
    double dpi = std::strtod(value, &end);
    // Text after the number is ignored: "120x" gives 120, while "x" parses nothing and is refused.
    if (end == value || !std::isfinite(dpi) || dpi < 24.0 || dpi > 2000.0) return std::nullopt;
    return dpi;
}

double twipsPerPixelForDpi(std::optional<double> dpi) { return dpi ? 1440.0 / *dpi : 15.0; }

}  // namespace sszek::platform::x11
