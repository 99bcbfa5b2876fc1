// The platform on an X display, straight over Xlib and MIT-SHM: one
// connection, our own window (or a host's), its pixels, input, the pointer,
// the desktop's pixels and the screen's claim.
#pragma once

#include <memory>

#include "platform/display.h"

namespace sszek::platform::x11 {

// Throws PlatformError when the display cannot be opened or used.
std::unique_ptr<Platform> openPlatform(const DisplayOptions& options);

}  // namespace sszek::platform::x11
