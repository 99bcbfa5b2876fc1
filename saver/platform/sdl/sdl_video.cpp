#include "platform/sdl/sdl_video.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/display.h"
#include "printable.h"

namespace sszek::platform::sdl {
namespace {

// An environment variable set for as long as this lives, then as it was.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

std::string lastError() {
    const char* error = SDL_GetError();
    return error && *error ? printable(error) : "unknown SDL error";
}

std::string sessionDisplayName() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return "";
}

Video::Video() {
    // Signals are ours (SIGHUP too); a saver must not keep the monitor
    // from powering down; a full-screen saver spanning several monitors
    // must not minimise when another monitor's window takes the focus.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A screen saver belongs on the desktop's display, never on a bare
    // console or an off-screen driver that SDL would fall back to.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    // Through XRandR SDL lists the monitors of every X screen, each screen
    // with its own coordinates, and puts a window on whichever comes first.
    // Without it SDL sees the one screen that DISPLAY names, as large as its
    // root window, which is every monitor of that screen: the area a saver
    // covers.
    SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
    // The saver takes no text, so SDL's input method needs no compose table:
    // parsing the locale's one is a third of the work of starting. Nor does
    // it use D-Bus (no inhibiting, no input method), and without a session
    // bus SDL would have one launched. Both are read only while SDL starts,
    // before the program has a second thread that could read the
    // environment while it changes.
    const ScopedEnvironment noComposeTable("XCOMPOSEFILE", "/dev/null");
    const ScopedEnvironment noSessionBus("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string name = sessionDisplayName();
        throw PlatformError("sszek: cannot open the display" +
                            (name.empty() ? std::string() : " \"" + printable(name) + "\"") + " (" + lastError() +
                            "); check DISPLAY and that the X server runs, or record the show with --record DIR");
    }
    // On X11 the window surface stays the window system's own image (shared
    // memory): damaged rectangles go straight to the server, and SDL does
    // not recreate the window for an OpenGL texture behind our back. Wayland
    // has no such image in SDL: its window surface is always a renderer's
    // texture, and forbidding that leaves the window without pixels.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string_view(driver) == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Typed keys are key presses to us; an input method must not eat them.
    SDL_StopTextInput();
}

Video::~Video() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

}  // namespace sszek::platform::sdl
