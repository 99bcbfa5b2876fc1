// What the X benchmarks look at on a screen: one pixel of the root window,
// and whether the screen shows one colour (its centre and two corners, as
// a full-screen surface does).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sszek::bench {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// 0xRRGGBB at (x, y) of a 24-bit root; ~0 when it cannot be read.
inline unsigned long rootPixel(Display* d, int x, int y) {
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p & 0xFFFFFFul;
}

inline bool screenShows(Display* d, int width, int height, unsigned long colour) {
    return rootPixel(d, width / 2, height / 2) == colour && rootPixel(d, 0, 0) == colour &&
           rootPixel(d, width - 1, height - 1) == colour;
}

}  // namespace sszek::bench
