// The display's scaling, as twips per pixel for the form runtime.
#pragma once

#include <optional>

typedef struct _XDisplay Display;

namespace sszek::platform::x11 {

// The display's DPI setting, the Xft.dpi resource (the desktop's scaling);
// nullopt when the display does not say, or says something no screen has.
std::optional<double> resourceDpi(Display* display);

// 1440 / DPI; 15 (96 DPI) when the DPI is unknown.
double twipsPerPixelForDpi(std::optional<double> dpi);

}  // namespace sszek::platform::x11
