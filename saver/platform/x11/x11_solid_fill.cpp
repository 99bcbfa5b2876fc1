/*
 * Sends a rectangle of one colour to a window, and tests whether a rectangle of a frame is one
 * colour. WindowFrame::send() asks uniformColour() first, turns the colour into the window's
 * format and hands it to fill().
 */
#include "platform/x11/x11_solid_fill.h"

#include <X11/Xlib.h>

namespace sszek::platform::x11 {

struct SolidFill::State {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    unsigned long colour = 0;
};

SolidFill::SolidFill(Display* display, unsigned long window, GC gc) : state_(std::make_unique<State>()) {
    state_->display = display;
    state_->window = window;
    state_->gc = gc;
}

SolidFill::~SolidFill() = default;

void SolidFill::fill(PixelRect r, unsigned long pixel) {
    State& s = *state_;
    // The remembered colour mirrors the GC's foreground, 0 at first as WindowGc sets it; a
    // foreground changed elsewhere would make later fills come out wrong.
    if (pixel != s.colour) {
        XSetForeground(s.display, s.gc, pixel);
        s.colour = pixel;
    }
    XFillRectangle(s.display, s.window, s.gc, r.x, r.y, static_cast<unsigned>(r.width),
                   static_cast<unsigned>(r.height));
}

bool uniformColour(const FrameBuffer& frame, PixelRect r, std::uint32_t* rgb) {
    if (r.width <= 0 || r.height <= 0) return false;
    const auto row = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride) +
               r.x;
    };
    // The top byte never counts: 0xFF102030 and 0x00102030 are equal here and both give 0x102030.
    const std::uint32_t first = row(r.y)[0] & 0xFFFFFFu;
    // Whole rows are compared without an early exit, so the compiler can
    // widen the loop; a difference ends the search at the row's end.
    for (int y = r.y; y < r.y + r.height; ++y) {
        const std::uint32_t* p = row(y);
        std::uint32_t differs = 0;
        for (int x = 0; x < r.width; ++x) differs |= p[x] ^ first;
        if (differs & 0xFFFFFFu) return false;
    }
    *rgb = first;
    return true;
}

}  // namespace sszek::platform::x11
