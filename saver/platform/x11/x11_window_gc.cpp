#include "platform/x11/x11_window_gc.h"

#include <X11/Xlib.h>

#include "platform/x11/x11_errors.h"

namespace sszek::platform::x11 {

WindowGc::WindowGc(Display* display, unsigned long window) : display_(display) {
    XGCValues values{};
    values.foreground = 0;
    values.graphics_exposures = False;
    gc_ = XCreateGC(display, window, GCForeground | GCGraphicsExposures, &values);
    if (gc_) tieToWindow(window, XGContextFromGC(gc_));
}

WindowGc::~WindowGc() {
    if (!gc_) return;
    const GContext id = XGContextFromGC(gc_);
    XFreeGC(display_, gc_);
    // What the server says about it arrives before it is untied.
    XSync(display_, False);
    untieFromWindow(id);
}

}  // namespace sszek::platform::x11
