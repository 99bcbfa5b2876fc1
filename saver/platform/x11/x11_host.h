// The window a screen-saver host hands over, checked on the display before
// anything is drawn into it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

typedef struct _XDisplay Display;

namespace sszek::platform::x11 {

struct HostWindow {
    unsigned long id = 0;
    PixelSize size;
};

// `requested` 0 means the host's own window named by `hostWindowEnv` when it
// holds one, else the screen's root window. Throws PlatformError, in one line,
// when the window does not exist or cannot be drawn into (an input-only one).
HostWindow resolveHostWindow(Display* display, std::uint64_t requested, const std::string& hostWindowEnv);

// The host's resizes and its window's end reach us as events; nothing is
// selected on a window we did not make unless we ask.
void followHostWindow(Display* display, unsigned long window);

}  // namespace sszek::platform::x11
