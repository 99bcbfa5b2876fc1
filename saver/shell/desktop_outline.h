// The outline picture of the desktop: every pixel exclusive-or'ed with its
// upper-left neighbour, so even areas turn black and edges stay bright.
#pragma once

#include "platform/platform.h"

namespace sszek::shell {

// The picture at `width` x `height`: row 0 and column 0 keep the desktop's
// pixels; every other pixel is desktop(x, y) XOR desktop(x - 1, y - 1). Parts
// of the screen the desktop image does not cover stay black.
platform::Image outlineOf(const platform::Image& desktop, int width, int height);
// The same, reusing the desktop's own pixels when it has the screen's size.
platform::Image outlineOf(platform::Image&& desktop, int width, int height);
// The outline as the form keeps it for the whole run: even areas of the
// desktop turn black, and its black pages are given back to the system.
platform::Image outlineForTheRun(platform::Image&& desktop, int width, int height);

}  // namespace sszek::shell
