// The window's pixels kept by us and sent with XPutImage, through shared
// memory where the server offers it (not over a remote connection). Where
// the visual's pixels are the frame's own 0x00RRGGBB, the frame can live in
// the image itself; other true-colour formats (16 and 30 bits) are converted
// on the way.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/platform.h"
#include "platform/x11/x11_pixel_format.h"

namespace sszek::platform::x11 {

class WindowImage {
public:
    // As large as the window is by `attributes`, drawn with the window's
    // `gc`; nullptr when its visual is not true colour or no image can be
    // had. Asks the server nothing about the window itself.
    static std::unique_ptr<WindowImage> create(Display* display, unsigned long window, GC gc,
                                               const XWindowAttributes& attributes);
    ~WindowImage();
    WindowImage(const WindowImage&) = delete;
    WindowImage& operator=(const WindowImage&) = delete;

    PixelSize size() const;
    const PixelFormat& format() const;
    bool shared() const;

    // Whether the image's own memory holds 0x00RRGGBB (a 24-bit visual in 32
    // bits per pixel, in our byte order), so that a frame can be composed
    // straight into it.
    bool direct() const;
    // The image's memory as a frame (direct() only), once the server has
    // read from it what put() last sent: it may be written then.
    FrameBuffer pixels();

    // Sends these parts of `frame` (0x00RRGGBB) to the window. A frame that
    // is the image's own memory goes as it is; any other is converted into
    // the image first.
    void put(const FrameBuffer& frame, std::span<const PixelRect> rects);

    // Returns once the server has read what put() last sent from shared
    // memory. The completion event that tells, read with the window's other
    // events, usually has already.
    void awaitRead();

private:
    struct State;
    explicit WindowImage(std::unique_ptr<State> state);
    void convert(const FrameBuffer& frame, PixelRect r);
    std::unique_ptr<State> state_;
};

// Whether `window` can be drawn on at all: a true-colour visual of 15 bits or
// more. False as well when the window is not there.
bool drawableVisual(Display* display, unsigned long window, int* depth);
bool drawableVisual(const XWindowAttributes& attributes);

}  // namespace sszek::platform::x11
