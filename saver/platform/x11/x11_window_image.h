// The window's pixels kept by us and sent with XPutImage (through shared
// memory where the server offers it), for the screens whose pixel format SDL
// does not know (30-bit colour).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/platform.h"

typedef struct _XDisplay Display;

namespace sszek::platform::x11 {

class WindowImage {
public:
    // nullopt when the window's visual is not true colour.
    static std::unique_ptr<WindowImage> create(Display* display, unsigned long window);
    ~WindowImage();
    WindowImage(const WindowImage&) = delete;
    WindowImage& operator=(const WindowImage&) = delete;

    PixelSize size() const;
    // Converts these parts of `frame` (0x00RRGGBB) into the window's format
    // and sends them.
    void put(const FrameBuffer& frame, std::span<const PixelRect> rects);

private:
    // Returns once the server has read what put() last sent from shared
    // memory.
    void awaitRead();

    struct State;
    explicit WindowImage(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Whether `window` can be drawn on at all: a true-colour visual of 15 bits or
// more.
bool drawableVisual(Display* display, unsigned long window, int* depth);

}  // namespace sszek::platform::x11
