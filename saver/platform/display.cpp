#include "platform/display.h"

#include <cstdlib>

#include "platform/sdl_module.h"
#include "platform/x11/x11_platform.h"

namespace sszek::platform {
namespace {

bool haveXDisplay(const std::string& displayName) {
    if (!displayName.empty()) return true;
    const char* value = std::getenv("DISPLAY");
    return value && *value;
}

// SDL opens the display that $DISPLAY names; so do the children we start.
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

std::unique_ptr<Platform> openDisplay(const DisplayOptions& options) {
    if (!haveDisplay(options.displayName))
        throw PlatformError(
            "sszek: no display to draw on (DISPLAY is not set); start it in an X session, or record the show "
            "without one: sszek --record DIR");
    useDisplay(options.displayName);
    // Xlib straight wherever there is an X display: a fraction of the
    // libraries to load and of the round trips to start.
    if (haveXDisplay(options.displayName)) return x11::openPlatform(options);
    return SdlModule::load()->openPlatform(options);
}

}  // namespace sszek::platform
