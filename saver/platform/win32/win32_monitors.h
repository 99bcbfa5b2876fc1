// The monitors of the virtual screen, from the system's list of them.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace sszek::platform::win32 {

// Every monitor's area, relative to the virtual screen's top-left corner,
// with the twips per pixel of its own DPI (Windows 8.1 on, in a program that
// is per-monitor DPI aware), else the given ones (the system's). Not yet
// laid out (platform/monitor_layout.h).
std::vector<Monitor> readMonitors(double fallbackTwipsX, double fallbackTwipsY);

// The virtual screen, every monitor's area together, in the system's
// coordinates (its top-left corner may lie left of or above 0,0).
PixelRect virtualScreen();

}  // namespace sszek::platform::win32
