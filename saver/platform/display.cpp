#include "platform/display.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/sdl_platform.h"

namespace sszek::platform {
namespace {

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Whether a Wayland compositor answers on its socket; no library needed.
bool waylandAnswers() {
    const char* name = nonEmptyEnv("WAYLAND_DISPLAY");
    if (!name) return false;
    std::string path = name;
    if (path[0] != '/') {
        const char* runtime = nonEmptyEnv("XDG_RUNTIME_DIR");
        if (!runtime) return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool displayAvailable() {
    if (nonEmptyEnv("DISPLAY")) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return true;
        }
    }
    return waylandAnswers();
}

std::string currentDisplayName() {
    if (const char* x = nonEmptyEnv("DISPLAY")) {
        std::string name = x;
        // ":0", ":0.0" and "unix:0" are one display (all its screens).
        std::size_t colon = name.rfind(':');
        if (colon != std::string::npos) {
            std::size_t dot = name.find('.', colon);
            if (dot != std::string::npos) name.erase(dot);
            if (name.compare(0, colon, "unix") == 0) name.erase(0, colon);
        }
        return name;
    }
    if (const char* wayland = nonEmptyEnv("WAYLAND_DISPLAY")) return wayland;
    return "";
}

std::unique_ptr<Platform> openDisplay(const DisplayOptions& options) {
    if (!nonEmptyEnv("DISPLAY") && !nonEmptyEnv("WAYLAND_DISPLAY"))
        throw PlatformError(
            "sszek: no display to show the saver on (DISPLAY is not set); run it in an X11 or "
            "Wayland session, or record the show with --record DIR");
    return openSdlPlatform(options);
}

bool showMessageBox(std::string_view title, std::string_view text) {
    if (!nonEmptyEnv("DISPLAY") && !nonEmptyEnv("WAYLAND_DISPLAY")) return false;
    std::string t(title), m(text);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, t.c_str(), m.c_str(), nullptr) == 0;
}

}  // namespace sszek::platform
