/*
 * Checks a window id against the display, then subscribes to that window's events. Resolving asks
 * the server for the attributes and throws when the window cannot be used; following leaves an
 * error watch in place.
 */
#include "platform/x11/x11_host.h"

#include <X11/Xlib.h>

#include <sstream>

#include "platform/display.h"
#include "platform/host_window_id.h"
#include "platform/x11/x11_errors.h"

namespace sszek::platform::x11 {
namespace {

std::string hexId(std::uint64_t id) {
    std::ostringstream out;
    out << "0x" << std::hex << id;
    return out.str();
}

}  // namespace

HostWindow resolveHostWindow(Display* display, std::uint64_t requested) {
    const std::uint64_t id = requested ? requested : DefaultRootWindow(display);
    // Anything wider than an X id names no window and must not be cut down
    // to one that exists.
    XWindowAttributes attributes{};
    bool exists = id <= kLargestHostWindowId;
    if (exists) {
        // A BadWindow error could otherwise reach Xlib's default handler and end the process; here
        // it leads to the exception below.
        ErrorTrap trap(display);
        exists = XGetWindowAttributes(display, static_cast<Window>(id), &attributes) && !trap.failed();
    }
    if (!exists)
        throw PlatformError("sszek: there is no window " + hexId(id) +
                            " on the display; pass the id of an existing window with --window-id, or let the "
                            "screen saver host start sszek");
    if (attributes.c_class == InputOnly)
        throw PlatformError("sszek: window " + hexId(id) +
                            " is an input-only window, which cannot show anything; pass the id of a window that "
                            "is drawn on the screen");
    return HostWindow{static_cast<unsigned long>(id), PixelSize{attributes.width, attributes.height}};
}

void followHostWindow(Display* display, unsigned long window) {
    // Watched first, so that a window vanishing before the requests below is only marked gone.
    watchForeignWindow(display, window);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes))
        XSelectInput(display, window, attributes.your_event_mask | StructureNotifyMask | ExposureMask);
    XFlush(display);
}

}  // namespace sszek::platform::x11
