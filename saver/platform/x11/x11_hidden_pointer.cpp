#include "platform/x11/x11_hidden_pointer.h"

// The protocol's requests themselves: Xlib's calls for bitmaps and cursors
// first load the cursor-theme library and ask the server about themes, a few
// hundred microseconds before the screen is covered, for a cursor nobody sees.
#include <X11/Xlibint.h>

namespace sszek::platform::x11 {
namespace {

// `dpy`: the name Xlib's request macros use.
Pixmap blankBitmap(Display* dpy, Window window) {
    LockDisplay(dpy);
    xCreatePixmapReq* req;
    GetReq(CreatePixmap, req);
    req->depth = 1;
    req->drawable = static_cast<CARD32>(window);
    req->width = 1;
    req->height = 1;
    const Pixmap bitmap = req->pid = static_cast<CARD32>(XAllocID(dpy));
    UnlockDisplay(dpy);
    SyncHandle();
    // A new pixmap's pixel is undefined: cleared, so the mask shows nothing.
    XGCValues values{};
    values.function = GXclear;
    GC gc = XCreateGC(dpy, bitmap, GCFunction, &values);
    XFillRectangle(dpy, bitmap, gc, 0, 0, 1, 1);
    XFreeGC(dpy, gc);
    return bitmap;
}

Cursor cursorOf(Display* dpy, Pixmap bitmap) {
    LockDisplay(dpy);
    xCreateCursorReq* req;
    GetReq(CreateCursor, req);
    req->source = static_cast<CARD32>(bitmap);
    req->mask = static_cast<CARD32>(bitmap);
    req->foreRed = req->foreGreen = req->foreBlue = 0;
    req->backRed = req->backGreen = req->backBlue = 0;
    req->x = req->y = 0;
    const Cursor cursor = req->cid = static_cast<CARD32>(XAllocID(dpy));
    UnlockDisplay(dpy);
    SyncHandle();
    return cursor;
}

}  // namespace

HiddenPointer::~HiddenPointer() {
    if (cursor_) XFreeCursor(display_, cursor_);
}

void HiddenPointer::setVisible(bool visible) {
    if (visible) {
        XUndefineCursor(display_, window_);
    } else {
        if (!cursor_) {
            // A 1x1 cursor whose one pixel is masked out.
            const Pixmap blank = blankBitmap(display_, window_);
            cursor_ = cursorOf(display_, blank);
            XFreePixmap(display_, blank);
        }
        XDefineCursor(display_, window_, cursor_);
    }
    XFlush(display_);
}

}  // namespace sszek::platform::x11
