// An image in memory shared with the X server, which fills or reads it
// without sending the pixels over the connection. Local displays only.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace sszek::platform::x11 {

class SharedImage {
public:
    // An image of `width` x `rows` in the visual's format; not usable() where
    // the server cannot attach our memory (a remote display).
    SharedImage(Display* display, Visual* visual, int depth, int width, int rows);
    ~SharedImage();
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    bool usable() const { return attached_; }
    XImage* image() const { return image_; }

private:
    Display* display_;
    XShmSegmentInfo info_{};
    XImage* image_ = nullptr;
    bool attached_ = false;
};

}  // namespace sszek::platform::x11
