#include "platform/display.h"

#include <cstdlib>

#include "platform/wayland/wayland_platform.h"
#include "platform/x11/x11_platform.h"

namespace sszek::platform {
namespace {

// The children we start open the display that $DISPLAY names.
void useDisplay(const std::string& displayName) {
    if (!displayName.empty()) ::setenv("DISPLAY", displayName.c_str(), 1);
}

}  // namespace

bool haveDisplay(const std::string& displayName) {
    if (!displayName.empty()) return true;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

BackEnd chooseBackEnd(const DisplayOptions& options, const char* xDisplay, const char* waylandDisplay) {
    const bool haveX = !options.displayName.empty() || (xDisplay && *xDisplay);
    const bool haveWayland = waylandDisplay && *waylandDisplay;
    if (!haveX && !haveWayland)
        throw PlatformError(
            "sszek: no display to draw on (neither WAYLAND_DISPLAY nor DISPLAY is set); start it in a Wayland or X "
            "session, or record the show without one: sszek --record DIR");
    // A host's window is an X window, and a display named on the command
    // line is an X display; otherwise the session's own compositor first.
    const bool x = options.mode == DisplayMode::Host || !options.displayName.empty() || !haveWayland;
    if (!x) return BackEnd::Wayland;
    if (haveX) return BackEnd::X11;
    throw PlatformError(
        "sszek: a screen-saver host's window is an X window, and this session has only Wayland (DISPLAY is "
        "not set); run the host under X or Xwayland, or start sszek on its own (without --root or "
        "--window-id)");
}

std::unique_ptr<Platform> openDisplay(const DisplayOptions& options) {
    const BackEnd backEnd = chooseBackEnd(options, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    useDisplay(options.displayName);
    if (backEnd == BackEnd::X11) return x11::openPlatform(options);
    return wayland::openPlatform(options);
}

}  // namespace sszek::platform
