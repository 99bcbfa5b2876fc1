// The real platform: SDL2 for the window, input and pointer, and SDL's own X
// connection for what SDL does not reach (the desktop's pixels, the DPI
// setting, input grabs, the host's window, the screen's claim).
#pragma once

#include <memory>
#include <string_view>

#include "platform/display.h"

namespace sszek::platform::sdl {

// Throws PlatformError when the display cannot be opened or used.
std::unique_ptr<Platform> openPlatform(const DisplayOptions& options);

// SDL's message box; false when none could be shown.
bool showMessageBox(std::string_view title, std::string_view text);

}  // namespace sszek::platform::sdl
