#include "shell/host_window.h"

#include "platform/x11_desktop.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace sszek::shell {
namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

}  // namespace

std::optional<HostWindow> resolveHostWindow(std::uint64_t requested, const char* hostWindowEnv) {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return std::nullopt;
    std::uint64_t id = requested;
    if (id == 0 && hostWindowEnv && *hostWindowEnv) {
        errno = 0;
        char* end = nullptr;
        const unsigned long long fromEnv = std::strtoull(hostWindowEnv, &end, 0);
        if (*end == '\0' && errno == 0 && fromEnv != 0) id = fromEnv;
    }
    if (id == 0) id = DefaultRootWindow(display.get());
    const auto area = platform::x11::windowRootArea(display.get(), static_cast<unsigned long>(id));
    if (!area) return std::nullopt;
    return HostWindow{id, {area->width, area->height}};
}

std::optional<platform::PixelSize> previewLogicalSize(platform::PixelSize window) {
    if (window.width < 640) return platform::PixelSize{640, 480};
    return std::nullopt;
}

}  // namespace sszek::shell
