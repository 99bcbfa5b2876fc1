/*
 * Keeps a window's pixels in an XImage and queues rectangles of it to the X server, through shared
 * memory where the server can attach it, else over the connection. create() settles which, and
 * whether a frame can be composed straight into the image. put() first converts a frame kept
 * elsewhere. The server may read shared pixels after put() returns, so awaitRead() has to come
 * before they are written again; put() sees to that itself only when it converts.
 */
#include "platform/x11/x11_window_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/x11/x11_shared_image.h"

namespace sszek::platform::x11 {

struct WindowImage::State {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;                           // the window's, not ours to free
    std::unique_ptr<SharedImage> sharedImage;  // where the server can attach it
    XImage* ownImage = nullptr;                // otherwise, sent over the connection
    XImage* image = nullptr;                   // whichever of the two
    bool shared = false;
    bool direct = false;
    // What put() last sent from shared memory and the server may not have
    // read yet: the request's serial number.
    bool unread = false;
    unsigned long lastPut = 0;
    PixelFormat format{0, 0, 0};

    ~State() {
        sharedImage.reset();
        if (ownImage) XDestroyImage(ownImage);
    }
};

bool drawableVisual(const XWindowAttributes& a) {
    // Only these two classes describe a pixel by colour masks, which PixelFormat is built from; a
    // palette window is refused, and create() then returns null.
    return a.visual && (a.visual->c_class == TrueColor || a.visual->c_class == DirectColor) && a.depth >= 15;
}

bool drawableVisual(Display* display, unsigned long window, int* depth) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a)) return false;
    if (depth) *depth = a.depth;
    return drawableVisual(a);
}

std::unique_ptr<WindowImage> WindowImage::create(Display* display, unsigned long window, GC gc,
                                                 const XWindowAttributes& a) {
    if (!drawableVisual(a)) return nullptr;
    auto s = std::make_unique<State>();
    s->display = display;
    s->window = window;
    s->gc = gc;
    s->format = PixelFormat(a.visual->red_mask, a.visual->green_mask, a.visual->blue_mask);
    const unsigned w = static_cast<unsigned>(std::max(1, a.width)), h = static_cast<unsigned>(std::max(1, a.height));
    s->sharedImage =
        std::make_unique<SharedImage>(display, a.visual, a.depth, static_cast<int>(w), static_cast<int>(h));
    s->shared = s->sharedImage->usable();
    if (s->shared) {
        s->image = s->sharedImage->image();
    } else {
        s->sharedImage.reset();
        // Over the connection, from memory of our own that Xlib frees with
        // the image.
        s->ownImage = XCreateImage(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0, nullptr, w, h, 32, 0);
        if (!s->ownImage) return nullptr;
        // Rows are padded to 32 bits, so the size comes from bytes_per_line and not the width: 101
        // pixels of 16 bits fill 202 bytes but take 204.
        s->ownImage->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(s->ownImage->bytes_per_line), h));
        if (!s->ownImage->data) return nullptr;
        s->image = s->ownImage;
    }
    // A frame can be composed in place only if channel layout, pixel size and byte order all
    // match; a 24-bit visual packed into 3 bytes a pixel fails the second test and is converted.
    s->direct = s->format.isFrameFormat() && s->image->bits_per_pixel == 32 &&
                (s->image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
    return std::unique_ptr<WindowImage>(new WindowImage(std::move(s)));
}

WindowImage::WindowImage(std::unique_ptr<State> state) : state_(std::move(state)) {}
WindowImage::~WindowImage() = default;

PixelSize WindowImage::size() const { return PixelSize{state_->image->width, state_->image->height}; }
const PixelFormat& WindowImage::format() const { return state_->format; }
bool WindowImage::shared() const { return state_->shared; }
bool WindowImage::direct() const { return state_->direct; }

// The wait covers only writes made right after this call; a caller that keeps the buffer, as
// WindowFrame does, must call awaitRead() before each new frame.
FrameBuffer WindowImage::pixels() {
    awaitRead();
    XImage* image = state_->image;
    return FrameBuffer{reinterpret_cast<std::uint8_t*>(image->data), image->width, image->height,
                       image->bytes_per_line};
}

void WindowImage::convert(const FrameBuffer& frame, PixelRect r) {
    State& s = *state_;
    XImage* image = s.image;
    // Unlike the test for direct, this leaves out the channel layout: a 30-bit window with 32-bit
    // pixels still gets the quick store, while 16-bit pixels or a foreign byte order need
    // XPutPixel.
    const bool fast32 =
        image->bits_per_pixel == 32 && (image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
    // Nothing is clipped here: the rectangle must lie inside both the frame and the image, or the
    // writes run out of bounds.
    for (int y = r.y; y < r.y + r.height; ++y) {
        const auto* from =
            reinterpret_cast<const std::uint32_t*>(frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride);
        char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        for (int x = r.x; x < r.x + r.width; ++x) {
            const unsigned long v = s.format.pixel(from[x]);
            if (fast32) {
                const auto v32 = static_cast<std::uint32_t>(v);
                std::memcpy(row + 4 * x, &v32, 4);
            } else {
                XPutPixel(image, x, y, v);
            }
        }
    }
}

void WindowImage::put(const FrameBuffer& frame, std::span<const PixelRect> rects) {
    State& s = *state_;
    XImage* image = s.image;
    // The same start address means the frame was composed in this image through pixels(), so there
    // is nothing to convert.
    const bool own = frame.pixels == reinterpret_cast<const std::uint8_t*>(image->data);
    // The image is written below: what the server has not read yet of the
    // last frame would show this one's pixels in that one's place.
    if (!own) awaitRead();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const PixelRect r = rects[i];
        if (!own) convert(frame, r);
        if (s.shared) {
            // Only the last part asks to hear when it has been read: the
            // server handles requests in order.
            const bool last = i + 1 == rects.size();
            if (last) s.lastPut = NextRequest(s.display);
            XShmPutImage(s.display, s.window, s.gc, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.width),
                         static_cast<unsigned>(r.height), last ? True : False);
            s.unread = true;
        } else {
            // Xlib has copied or written out the pixels when this returns, so unread stays false
            // and the image may be changed at once.
            XPutImage(s.display, s.window, s.gc, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.width),
                      static_cast<unsigned>(r.height));
        }
    }
}

void WindowImage::awaitRead() {
    State& s = *state_;
    if (!s.unread) return;
    // The round trip is skipped when a reply or event already read shows the server got that far:
    // with lastPut at 120, a last known 120 returns at once and 119 syncs. False keeps queued
    // events for the input.
    if (LastKnownRequestProcessed(s.display) < s.lastPut) XSync(s.display, False);
    s.unread = false;
}

}  // namespace sszek::platform::x11
