// The one graphics context that draws into a window, for its images and its
// fills alike, kept for the window's whole life. It is tied to a host's
// window: once that is gone, the requests that name it are expected to fail.
#pragma once

typedef struct _XDisplay Display;
typedef struct _XGC* GC;

namespace sszek::platform::x11 {

class WindowGc {
public:
    WindowGc(Display* display, unsigned long window);
    ~WindowGc();
    WindowGc(const WindowGc&) = delete;
    WindowGc& operator=(const WindowGc&) = delete;

    GC get() const { return gc_; }

private:
    Display* display_;
    GC gc_;
};

}  // namespace sszek::platform::x11
