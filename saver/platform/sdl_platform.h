// The real platform: SDL2 for the window, input and pointer, Xlib for what
// SDL does not reach (the desktop's pixels, the DPI setting, input grabs).
#pragma once

#include <memory>

#include "platform/display.h"

namespace sszek::platform {

// Throws PlatformError when the display cannot be opened or used.
std::unique_ptr<Platform> openSdlPlatform(const DisplayOptions& options);

}  // namespace sszek::platform
