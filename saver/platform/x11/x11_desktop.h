// Reading the desktop's pixels and the display's resources over Xlib.
#pragma once

#include <functional>
#include <optional>

#include "platform/platform.h"

// Xlib's own typedef, repeated so that this header does not pull in Xlib's
// macros (None, Bool, Status...) everywhere.
typedef struct _XDisplay Display;

namespace sszek::platform::x11 {

// The root window's pixels inside `area` (default: all of it, every monitor
// of the screen), clipped to the root, as 0x00RRGGBB. Works with any
// true-colour visual of 15 to 32 bits. nullopt on an X error or an
// indexed-colour visual; an X error never ends the process. The pixels go
// straight into the image, a band of rows at a time, so the read never holds
// a second copy of the screen.
std::optional<Image> readRootWindow(Display* display, std::optional<PixelRect> area = std::nullopt);

// The root window's pixels inside `area` copied now into a pixmap of the X
// server's, to be read later (after our window covers the screen) without
// the transfer on the way to it; the pixmap goes with the reader. nullopt
// when the server cannot make the copy; then read the root at once.
std::optional<std::function<std::optional<Image>()>> keepRootWindow(Display* display, PixelRect area);

// The desktop screenshot a screen-saver host keeps for its hacks: a pixmap
// named by a property on the window it hands over (or on the root window),
// of the desktop under that window (xscreensaver gives each monitor's window
// its own) or of the whole screen. The part under the window whose place on
// the root is `window` (default: all of it), or nullopt when there is none or
// it cannot be read.
std::optional<Image> readHostScreenshot(Display* display, unsigned long window,
                                        std::optional<PixelRect> area = std::nullopt);

// Where the desktop under a window at `window` (root coordinates) lies in a
// host's screenshot of `pixmap`'s size, not yet clipped to it: at the
// window's place where the screenshot is larger (the whole screen's), from
// its corner where it is not (the window's own).
PixelRect screenshotPart(PixelSize pixmap, PixelRect window);

// Where a window lies, in root-window coordinates; nullopt when it is gone.
std::optional<PixelRect> windowRootArea(Display* display, unsigned long window);

// The part of `image` inside `area`, clipped to the image.
Image cropImage(const Image& image, PixelRect area);

// `image` resampled to `size` (nearest pixel, so colours stay exact).
Image scaleImage(const Image& image, PixelSize size);

}  // namespace sszek::platform::x11
