/*
 * Opens the X display or throws, then looks up the window's atoms, so a constructed connection
 * holds both until its destructor closes the display.
 */
#include "platform/x11/x11_connection.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/display.h"
#include "platform/x11/x11_errors.h"
#include "printable.h"

namespace sszek::platform::x11 {

Connection::Connection(const std::string& name) : display_(XOpenDisplay(name.empty() ? nullptr : name.c_str())) {
    // Throwing here means the destructor never runs, so XCloseDisplay is not handed a null
    // display.
    if (!display_) {
        const char* env = std::getenv("DISPLAY");
        const std::string shown = !name.empty() ? name : env ? env : "";
        throw PlatformError("sszek: cannot open the X display \"" + printable(shown) +
                            "\"; check DISPLAY and that the X server runs and lets you in (xhost, XAUTHORITY), "
                            "or record the show with --record DIR");
    }
    endOnConnectionLoss(DisplayString(display_));
    // Writable arrays, since XInternAtoms takes char**; the longest name fills 27 of the 28 bytes
    // with its terminator.
    char names[][28] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME",        "_NET_WM_ICON",
                        "_NET_WM_PID",  "UTF8_STRING",      "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"};
    constexpr int kCount = sizeof names / sizeof names[0];
    char* list[kCount];
    for (int i = 0; i < kCount; ++i) list[i] = names[i];
    Atom found[kCount] = {};
    // False has the server create names it lacks instead of returning None.
    XInternAtoms(display_, list, kCount, False, found);
    // Matched by position: the names above and the fields of Atoms must keep the same order.
    atoms_ = Atoms{found[0], found[1], found[2], found[3], found[4], found[5], found[6], found[7]};
}

Connection::~Connection() { XCloseDisplay(display_); }

}  // namespace sszek::platform::x11
