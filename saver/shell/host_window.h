// The window a screen-saver host hands over: which one it is and how large.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <optional>

namespace sszek::shell {

struct HostWindow {
    std::uint64_t id = 0;
    platform::PixelSize size;
};

// Resolves the window of --root / --window-id. `requested` 0 means the root:
// then the host's own window named by $XSCREENSAVER_WINDOW (`hostWindowEnv`)
// when there is one, as a host that says --root still hands over its window,
// else the screen's root window. nullopt when the display cannot be opened or
// the window does not exist.
std::optional<HostWindow> resolveHostWindow(std::uint64_t requested, const char* hostWindowEnv);

// The size the show is laid out for in a host window of `window` pixels: a
// window narrower than a 640x480 screen is a preview, which shows that screen
// scaled down rather than a corner of a larger one.
std::optional<platform::PixelSize> previewLogicalSize(platform::PixelSize window);

}  // namespace sszek::shell
