// Opening the real display: the full-screen surface, a window to try the show
// in, or a window that a screen-saver host hands us.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace sszek::platform {

// A failure to open or use the display. what() is one complete line that
// starts with "sszek: " and says what to do.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class DisplayMode {
    FullScreen,  // every monitor covered, borderless, on top, input grabbed
    Window,      // an ordinary, resizable window
    Host,        // draw into an existing X11 window (a screen-saver host's)
};

struct DisplayOptions {
    DisplayMode mode = DisplayMode::FullScreen;
    PixelSize windowSize{640, 480};       // Window mode only
    std::uint64_t hostWindow = 0;         // Host mode only: the X11 window id
    std::string title = "SCRNSAVE:ZEK";   // Window mode's caption
    // When set, the frame buffer has this size and is scaled to the window
    // (a host's small preview window showing a 640x480 screen).
    std::optional<PixelSize> logicalSize;
};

// Opens the display as the options say; the surface stays hidden until
// show(). Throws PlatformError when there is no display or it cannot be used.
std::unique_ptr<Platform> openDisplay(const DisplayOptions& options);

// Whether an X11 or Wayland display can be reached; cheap, opens no window.
bool displayAvailable();

// The display this process would use ($DISPLAY without its screen number, or
// $WAYLAND_DISPLAY), for the single-instance lock; "" when there is none.
std::string currentDisplayName();

// A modal box with the information icon and one OK button, without opening
// the saver's surface. Returns false when no box could be shown (no display);
// the caller then prints the text instead.
bool showMessageBox(std::string_view title, std::string_view text);

}  // namespace sszek::platform
