// The pointer hidden over a window: a cursor with no visible pixel, made on
// first use and freed with this.
#pragma once

typedef struct _XDisplay Display;

namespace sszek::platform::x11 {

class HiddenPointer {
public:
    HiddenPointer(Display* display, unsigned long window) : display_(display), window_(window) {}
    ~HiddenPointer();
    HiddenPointer(const HiddenPointer&) = delete;
    HiddenPointer& operator=(const HiddenPointer&) = delete;

    void setVisible(bool visible);

private:
    Display* display_;
    unsigned long window_;
    unsigned long cursor_ = 0;
};

}  // namespace sszek::platform::x11
