// A rectangle of one colour sent to the window as a fill, a few bytes, rather
// than as its pixels: the first frame, the surface cleared, a host's expose.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

typedef struct _XDisplay Display;
typedef struct _XGC* GC;

namespace sszek::platform::x11 {

class SolidFill {
public:
    // `gc`: the window's, whose foreground is ours to set; it starts at 0.
    SolidFill(Display* display, unsigned long window, GC gc);
    ~SolidFill();
    SolidFill(const SolidFill&) = delete;
    SolidFill& operator=(const SolidFill&) = delete;

    // Queues the fill with `pixel`, a value of the window's own format; the
    // connection's next flush sends it.
    void fill(PixelRect rect, unsigned long pixel);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The colour of every pixel of `rect` of `frame`, or nothing when they differ.
// Stops at the first pixel that differs from the first.
bool uniformColour(const FrameBuffer& frame, PixelRect rect, std::uint32_t* rgb);

}  // namespace sszek::platform::x11
