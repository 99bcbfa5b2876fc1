#include "platform/x11/x11_window_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/x11/x11_errors.h"

namespace sszek::platform::x11 {
namespace {

// One 8-bit channel placed into a wider or narrower field of the pixel.
struct Field {
    int shift = 0;
    unsigned long max = 0;
    explicit Field(unsigned long mask) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
    }
    unsigned long place(std::uint32_t level) const { return ((level * max + 127) / 255) << shift; }
};

}  // namespace

struct WindowImage::State {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool shared = false;
    // What put() last sent from shared memory and the server may not have
    // read yet: the request's serial number.
    bool unread = false;
    unsigned long lastPut = 0;
    Field red{0}, green{0}, blue{0};

    ~State() {
        if (shared) {
            XShmDetach(display, &shm);
            XSync(display, False);
        }
        if (image) {
            if (shm.shmaddr) {
                ::shmdt(shm.shmaddr);
                image->data = nullptr;
            }
            XDestroyImage(image);
        }
        if (gc) XFreeGC(display, gc);
    }
};

bool drawableVisual(Display* display, unsigned long window, int* depth) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || !a.visual) return false;
    if (depth) *depth = a.depth;
    return (a.visual->c_class == TrueColor || a.visual->c_class == DirectColor) && a.depth >= 15;
}

std::unique_ptr<WindowImage> WindowImage::create(Display* display, unsigned long window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || !drawableVisual(display, window, nullptr)) return nullptr;
    auto s = std::make_unique<State>();
    s->display = display;
    s->window = window;
    s->red = Field(a.visual->red_mask);
    s->green = Field(a.visual->green_mask);
    s->blue = Field(a.visual->blue_mask);
    const unsigned w = static_cast<unsigned>(std::max(1, a.width)), h = static_cast<unsigned>(std::max(1, a.height));
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (XShmQueryVersion(display, &major, &minor, &pixmaps)) {
        s->image = XShmCreateImage(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &s->shm, w, h);
        if (s->image) {
            s->shm.shmid = ::shmget(IPC_PRIVATE, static_cast<std::size_t>(s->image->bytes_per_line) * h, IPC_CREAT | 0600);
            if (s->shm.shmid >= 0) {
                void* at = ::shmat(s->shm.shmid, nullptr, 0);
                ::shmctl(s->shm.shmid, IPC_RMID, nullptr);
                if (at != reinterpret_cast<void*>(-1)) {
                    s->shm.shmaddr = s->image->data = static_cast<char*>(at);
                    s->shm.readOnly = False;
                    ErrorTrap trap(display);
                    XShmAttach(display, &s->shm);
                    s->shared = !trap.failed();
                }
            }
            if (!s->shared) {
                if (s->shm.shmaddr) ::shmdt(s->shm.shmaddr);
                s->shm = XShmSegmentInfo{};
                s->image->data = nullptr;
                XDestroyImage(s->image);
                s->image = nullptr;
            }
        }
    }
    if (!s->image) {
        // Over the connection, from memory of our own that Xlib frees with
        // the image.
        s->image = XCreateImage(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0, nullptr, w, h, 32, 0);
        if (!s->image) return nullptr;
        s->image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(s->image->bytes_per_line), h));
        if (!s->image->data) return nullptr;
    }
    s->gc = XCreateGC(display, window, 0, nullptr);
    return std::unique_ptr<WindowImage>(new WindowImage(std::move(s)));
}

WindowImage::WindowImage(std::unique_ptr<State> state) : state_(std::move(state)) {}
WindowImage::~WindowImage() = default;

PixelSize WindowImage::size() const { return PixelSize{state_->image->width, state_->image->height}; }

void WindowImage::put(const FrameBuffer& frame, std::span<const PixelRect> rects) {
    State& s = *state_;
    XImage* image = s.image;
    // The image is written below: what the server has not read yet of the
    // last frame would show this one's pixels in that one's place.
    awaitRead();
    const bool fast32 = image->bits_per_pixel == 32 &&
                        (image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const PixelRect r = rects[i];
        for (int y = r.y; y < r.y + r.height; ++y) {
            const auto* from = reinterpret_cast<const std::uint32_t*>(frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride);
            char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
            for (int x = r.x; x < r.x + r.width; ++x) {
                const std::uint32_t p = from[x];
                const unsigned long v = s.red.place(p >> 16 & 0xFF) | s.green.place(p >> 8 & 0xFF) | s.blue.place(p & 0xFF);
                if (fast32) {
                    const auto v32 = static_cast<std::uint32_t>(v);
                    std::memcpy(row + 4 * x, &v32, 4);
                } else {
                    XPutPixel(image, x, y, v);
                }
            }
        }
        if (s.shared) {
            // Only the last part asks to hear when it has been read: the
            // server handles requests in order.
            const bool last = i + 1 == rects.size();
            if (last) s.lastPut = NextRequest(s.display);
            XShmPutImage(s.display, s.window, s.gc, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.width),
                         static_cast<unsigned>(r.height), last ? True : False);
            s.unread = true;
        } else {
            XPutImage(s.display, s.window, s.gc, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.width),
                      static_cast<unsigned>(r.height));
        }
    }
}

void WindowImage::awaitRead() {
    State& s = *state_;
    if (!s.unread) return;
    // The completion event, read with the window's other events, has
    // usually told us already; otherwise ask and wait.
    if (LastKnownRequestProcessed(s.display) < s.lastPut) XSync(s.display, False);
    s.unread = false;
}

}  // namespace sszek::platform::x11
