#include "platform/display.h"

#include <cstdlib>

#include "platform/wayland/wayland_platform.h"
#include "platform/x11/x11_platform.h"

namespace sszek::platform {
namespace {

bool haveXDisplay(const std::string& displayName) {
    if (!displayName.empty()) return true;
    const char* value = std::getenv("DISPLAY");
    return value && *value;
}

bool haveWaylandDisplay() {
    const char* value = std::getenv("WAYLAND_DISPLAY");
    return value && *value;
}

bool haveDisplay(const std::string& displayName) {
    if (!displayName.empty()) return true;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// The children we start open the display that $DISPLAY names.
void useDisplay(const std::string& displayName) {
    if (!displayName.empty()) ::setenv("DISPLAY", displayName.c_str(), 1);
}

}  // namespace

std::unique_ptr<Platform> openDisplay(const DisplayOptions& options) {
    if (!haveDisplay(options.displayName))
        throw PlatformError(
            "sszek: no display to draw on (neither WAYLAND_DISPLAY nor DISPLAY is set); start it in a Wayland or X "
            "session, or record the show without one: sszek --record DIR");
    useDisplay(options.displayName);
    // A host's window is an X window, and a display named on the command
    // line is an X display; otherwise the session's own compositor first.
    const bool x = options.mode == DisplayMode::Host || !options.displayName.empty() || !haveWaylandDisplay();
    if (x) {
        if (haveXDisplay(options.displayName)) return x11::openPlatform(options);
        throw PlatformError(
            "sszek: a screen-saver host's window is an X window, and this session has only Wayland (DISPLAY is "
            "not set); run the host under X or Xwayland, or start sszek on its own (without --root or "
            "--window-id)");
    }
    return wayland::openPlatform(options);
}

bool showMessageBox(std::string_view title, std::string_view text, const std::string& displayName) {
    if (!haveDisplay(displayName)) return false;
    // No box of our own yet: the caller prints the text.
    (void)title;
    (void)text;
    return false;
}

}  // namespace sszek::platform
