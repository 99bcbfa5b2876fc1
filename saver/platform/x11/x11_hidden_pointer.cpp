#include "platform/x11/x11_hidden_pointer.h"

#include <X11/Xlib.h>

namespace sszek::platform::x11 {

HiddenPointer::~HiddenPointer() {
    if (cursor_) XFreeCursor(display_, cursor_);
}

void HiddenPointer::setVisible(bool visible) {
    if (visible) {
        XUndefineCursor(display_, window_);
    } else {
        if (!cursor_) {
            // A 1x1 cursor whose one pixel is masked out.
            static const char bits[1] = {0};
            const Pixmap blank = XCreateBitmapFromData(display_, window_, bits, 1, 1);
            XColor black{};
            cursor_ = XCreatePixmapCursor(display_, blank, blank, &black, &black, 0, 0);
            XFreePixmap(display_, blank);
        }
        XDefineCursor(display_, window_, cursor_);
    }
    XFlush(display_);
}

}  // namespace sszek::platform::x11
