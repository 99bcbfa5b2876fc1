// The native Wayland back end: one surface per output (or a window), their
// pixels in shared memory, input from the seat.
#pragma once

#include <memory>

#include "platform/display.h"
#include "platform/platform.h"

namespace sszek::platform::wayland {

// Opens the compositor that $WAYLAND_DISPLAY names. Throws PlatformError
// when it cannot be reached or used.
std::unique_ptr<Platform> openPlatform(const DisplayOptions& options);

}  // namespace sszek::platform::wayland
