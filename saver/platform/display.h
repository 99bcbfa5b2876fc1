// Opening the real display: the full-screen surface, a window to try the show
// in, or a window that a screen-saver host hands us.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/platform.h"

namespace sszek::platform {

// A failure to open or use the display. what() is one complete line that
// starts with "sszek: " and says what to do.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class DisplayMode {
    FullScreen,  // the screen covered, borderless, on top, input grabbed
    Window,      // an ordinary, resizable window
    Host,        // draw into an existing window (a screen-saver host's)
    Dialog,      // a small fixed-size dialog window of windowSize, centred, titled `title`
};

struct DisplayOptions {
    DisplayMode mode = DisplayMode::FullScreen;
    // The display to open ("host:N.S"); empty: the session's own ($DISPLAY).
    std::string displayName;
    PixelSize windowSize{640, 480};  // Window and Dialog modes only
    // Host mode only: the window's id; 0 means the screen's root window.
    std::uint64_t hostWindow = 0;
    std::string title = "SCRNSAVE:ZEK";  // Window and Dialog modes' caption
    // Host mode only: given the host window's size, the size to lay the show
    // out for instead (the frame buffer then has that size and is scaled to
    // the window, as in a host's small preview), or nullopt for the window's.
    std::function<std::optional<PixelSize>(PixelSize)> hostLogicalSize;
    // The window's icon (Window, Dialog and FullScreen modes); a host's window keeps its own.
    std::optional<Image> icon;
};

enum class BackEnd { X11, Wayland };

// Which back end opens the display, given $DISPLAY and $WAYLAND_DISPLAY
// (null or empty: unset): a host's window and a display named in the
// options are X's; otherwise the session's compositor, else its X server.
// Throws PlatformError when none of them can serve.
BackEnd chooseBackEnd(const DisplayOptions& options, const char* xDisplay, const char* waylandDisplay);

// Opens the display as the options say; the surface stays hidden until
// show(). Throws PlatformError when there is no display, it cannot be used,
// or the back end it needs cannot be loaded.
std::unique_ptr<Platform> openDisplay(const DisplayOptions& options);

// Whether there is a display to open: the one named, else the session's
// ($DISPLAY, or $WAYLAND_DISPLAY where the system has one). Without one
// there is nothing to show a window on, which is no fault.
bool haveDisplay(const std::string& displayName = "");

}  // namespace sszek::platform
