// The window a screen-saver host hands over: the size the show is laid out
// for in it.
#pragma once

#include "platform/platform.h"

#include <optional>

namespace sszek::shell {

// The size the show is laid out for in a host window of `window` pixels: a
// window narrower than a 640x480 screen is a preview, which shows that screen
// scaled down rather than a corner of a larger one.
std::optional<platform::PixelSize> previewLogicalSize(platform::PixelSize window);

}  // namespace sszek::shell
