/*
 * Copies pixels out of the X server into plain Image buffers of 0x00RRGGBB, and measures, crops
 * and scales what surrounds that. Both readers, one for the root window and one for a pixmap whose
 * id sits in a window property, settle a size and a visual first and then share readDrawable.
 * Requests that may name something already gone run under an ErrorTrap, and a failure comes back
 * as nullopt. Cropping and scaling work on finished images and need no display.
 */
#include "platform/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace sszek::platform::x11 {
namespace {

// Catches X errors for the span of a few requests. Xlib's default handler
// ends the process, and a window or pixmap that vanished under us must only
// mean "no desktop". One thread, so a static flag is enough.
class ErrorTrap {
public:
    // The first sync lets errors of earlier requests reach the handler they belong to; only then
    // is the flag cleared and the handler swapped. The flag is shared by all traps, so a nested
    // trap would wipe what the outer one had recorded: close one before opening the next.
    explicit ErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        hit_ = false;
        previous_ = XSetErrorHandler(&ErrorTrap::record);
    }
    ~ErrorTrap() {
        // Errors still on their way must arrive while record is installed, or they would go to the
        // previous handler, which may end the process.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // X reports errors asynchronously, so the round trip is what makes the answer cover every
    // request sent so far. It stays true for the rest of the trap's life.
    bool failed() {
        XSync(display_, False);
        return hit_;
    }

private:
    // Xlib takes a plain function pointer with no user data, which is why the flag cannot be a
    // member of the object. Xlib ignores the returned value.
    static int record(Display*, XErrorEvent*) {
        hit_ = true;
        return 0;
    }
    static inline bool hit_ = false;
    Display* display_;
    XErrorHandler previous_;
};

// XDestroyImage frees the pixel data along with the structure, so nothing may keep a pointer into
// data afterwards.
struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using XImagePtr = std::unique_ptr<XImage, ImageDeleter>;

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};

// One colour channel of a true-colour pixel, widened or narrowed to 8 bits.
struct Channel {
    unsigned long mask = 0;
    int shift = 0;
    int bits = 0;

    // A mask of 0xF800 gives shift 11 and 5 bits. An empty mask keeps both at 0, and level() then
    // answers 0.
    explicit Channel(unsigned long m) : mask(m) {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            bits = std::popcount(mask);
        }
    }
    std::uint32_t level(unsigned long pixel) const {
        if (bits == 0) return 0;
        unsigned long v = (pixel & mask) >> shift;
        if (bits >= 8) return static_cast<std::uint32_t>(v >> (bits - 8));
        // Scales with rounding so that full intensity reaches 255: with 5 bits max is 31, and 16
        // becomes (4080 + 15) / 31 = 132, while 31 becomes 255. Wider channels above just drop
        // their low bits, so 1023 of 10 bits gives 255.
        unsigned long max = (1ul << bits) - 1;
        return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
    }
};

std::optional<Image> readDrawable(Display* display, Drawable drawable, Visual* visual,
                                  PixelRect area) {
    if (area.empty() || visual == nullptr) return std::nullopt;
    // In the other visual classes a pixel is an index into a colour map, and cutting it up by
    // masks would give nonsense.
    if (visual->c_class != TrueColor && visual->c_class != DirectColor) return std::nullopt;

    XImagePtr ximage;
    {
        // XGetImage raises an error, for instance, when the area reaches outside the drawable. The
        // image is declared outside this block so that it outlives the trap, and it is still freed
        // on the early return.
        ErrorTrap trap(display);
        ximage.reset(XGetImage(display, drawable, area.x, area.y,
                               static_cast<unsigned>(area.width),
                               static_cast<unsigned>(area.height), AllPlanes, ZPixmap));
        if (trap.failed()) return std::nullopt;
    }
    if (!ximage || ximage->bits_per_pixel < 15) return std::nullopt;

    // The image carries no masks when the drawable is a pixmap, so they come
    // from the visual the pixels were drawn for.
    const Channel red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);
    Image image;
    image.width = ximage->width;
    image.height = ximage->height;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);

    // The two comparisons agree when server and host are both little-endian or both big-endian.
    // Only then can a 32-bit pixel be copied as it lies in memory; XGetPixel sorts out other
    // orders and sizes, at the price of a call per pixel.
    const bool nativeOrder =
        (ximage->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
    for (int y = 0; y < image.height; ++y) {
        std::uint32_t* out = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        if (ximage->bits_per_pixel == 32 && nativeOrder) {
            // Rows are stepped by bytes_per_line, since they may be padded beyond the width.
            const char* row = ximage->data + static_cast<std::ptrdiff_t>(y) * ximage->bytes_per_line;
            for (int x = 0; x < image.width; ++x) {
                std::uint32_t p;
                std::memcpy(&p, row + 4 * x, 4);
                out[x] = red.level(p) << 16 | green.level(p) << 8 | blue.level(p);
            }
        } else {
            for (int x = 0; x < image.width; ++x) {
                unsigned long p = XGetPixel(ximage.get(), x, y);
                out[x] = red.level(p) << 16 | green.level(p) << 8 | blue.level(p);
            }
        }
    }
    return image;
}

// The pixmap id a host stored on `window`, or 0.
Pixmap screenshotProperty(Display* display, Window window) {
    // Newer hosts name the property without the X, older ones with it.
    for (const char* name : {"_SCREENSAVER_SCREENSHOT", "_XSCREENSAVER_SCREENSHOT"}) {
        // True means the atom is not created: if nobody has interned the name, no window can carry
        // the property.
        Atom atom = XInternAtom(display, name, True);
        if (atom == None) continue;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ErrorTrap trap(display);
        // Asks for one 32-bit item and leaves the property in place. A property of another type
        // succeeds too but delivers no items, hence the checks on type, format and count below.
        int status = XGetWindowProperty(display, window, atom, 0, 1, False, XA_PIXMAP, &type,
                                        &format, &count, &after, &data);
        // Takes ownership before the status is looked at, so that continue and return both free
        // the data.
        std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
        if (trap.failed() || status != Success) continue;
        if (type == XA_PIXMAP && format == 32 && count == 1 && data) {
            // Format-32 properties arrive as an array of long.
            Pixmap pixmap = static_cast<Pixmap>(*reinterpret_cast<unsigned long*>(data));
            if (pixmap != None) return pixmap;
        }
    }
    return None;
}

// A pixmap has a depth but no visual, so one of equal depth has to lend its colour masks. The
// window's own comes first, then the screen's default, then any TrueColor match; nullptr makes
// readDrawable give up.
Visual* visualForDepth(Display* display, int depth, Visual* preferred, int preferredDepth) {
    if (preferred && preferredDepth == depth) return preferred;
    int screen = DefaultScreen(display);
    if (DefaultDepth(display, screen) == depth) return DefaultVisual(display, screen);
    XVisualInfo info;
    if (XMatchVisualInfo(display, screen, depth, TrueColor, &info)) return info.visual;
    return nullptr;
}

}  // namespace

std::optional<Image> readRootWindow(Display* display) {
    if (display == nullptr) return std::nullopt;
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    {
        ErrorTrap trap(display);
        Status ok = XGetWindowAttributes(display, root, &attributes);
        if (trap.failed() || !ok) return std::nullopt;
    }
    return readDrawable(display, root, attributes.visual,
                        PixelRect{0, 0, attributes.width, attributes.height});
}

std::optional<Image> readHostScreenshot(Display* display, unsigned long window) {
    if (display == nullptr) return std::nullopt;
    Window root = DefaultRootWindow(display);
    Pixmap pixmap = screenshotProperty(display, window);
    // The window's own property wins over the root's. The id found may be stale, which the
    // geometry request below discovers.
    if (pixmap == None && window != root) pixmap = screenshotProperty(display, root);
    if (pixmap == None) return std::nullopt;

    Window geometryRoot;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XWindowAttributes attributes{};
    {
        ErrorTrap trap(display);
        Status ok = XGetGeometry(display, pixmap, &geometryRoot, &x, &y, &width, &height, &border,
                                 &depth);
        if (trap.failed() || !ok) return std::nullopt;
        // Losing the window is not fatal here, as the pixmap may still be readable. Zeroed
        // attributes leave no preferred visual, and visualForDepth falls back on the screen.
        if (!XGetWindowAttributes(display, window, &attributes) || trap.failed())
            attributes = XWindowAttributes{};
    }
    Visual* visual = visualForDepth(display, static_cast<int>(depth), attributes.visual,
                                    attributes.depth);
    return readDrawable(display, pixmap, visual,
                        PixelRect{0, 0, static_cast<int>(width), static_cast<int>(height)});
}

std::optional<PixelRect> windowRootArea(Display* display, unsigned long window) {
    if (display == nullptr) return std::nullopt;
    ErrorTrap trap(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || trap.failed()) return std::nullopt;
    int x = 0, y = 0;
    Window child;
    // The attributes' own x and y are relative to the parent, which may be a window manager's
    // frame, so the window's origin is translated to the root instead.
    if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child) ||
        trap.failed())
        return std::nullopt;
    return PixelRect{x, y, attributes.width, attributes.height};
}

std::optional<double> resourceDpi(Display* display) {
    if (display == nullptr) return std::nullopt;
    const char* value = XGetDefault(display, "Xft", "dpi");
    if (value == nullptr) return std::nullopt;
    char* end = nullptr;
    double dpi = std::strtod(value, &end);
    // Refuses text without a leading number, NaN, infinity and values outside 24 to 2000, both
    // ends allowed. Text after the number is ignored. The string belongs to Xlib and is not freed.
    if (end == value || !std::isfinite(dpi) || dpi < 24.0 || dpi > 2000.0) return std::nullopt;
    return dpi;
}

// An inch has 1440 twips: 96 dpi gives 15, the same as no dpi at all, and 144 gives 10.
double twipsPerPixelForDpi(std::optional<double> dpi) {
    return dpi ? 1440.0 / *dpi : 15.0;
}

Image cropImage(const Image& image, PixelRect area) {
    // Clamping both edges, not the size, cuts off what lies outside: x -10 with width 30 keeps
    // columns 0 to 19. An area wholly outside collapses to an empty image.
    int x0 = std::clamp(area.x, 0, image.width);
    int y0 = std::clamp(area.y, 0, image.height);
    int x1 = std::clamp(area.x + area.width, 0, image.width);
    int y1 = std::clamp(area.y + area.height, 0, image.height);
    Image out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    if (out.empty()) return Image{};
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const std::uint32_t* from = image.pixels.data() + static_cast<std::size_t>(y0 + y) * image.width + x0;
        std::copy(from, from + out.width, out.pixels.data() + static_cast<std::size_t>(y) * out.width);
    }
    return out;
}

Image scaleImage(const Image& image, PixelSize size) {
    if (image.empty() || size.width <= 0 || size.height <= 0) return Image{};
    Image out;
    out.width = size.width;
    out.height = size.height;
    out.pixels.resize(static_cast<std::size_t>(size.width) * size.height);
    for (int y = 0; y < size.height; ++y) {
        // Nearest sample, rounded down, so the index stays below the source height. The product is
        // taken in 64 bits because two large sizes could overflow an int. Stretching 2 rows to 5
        // reads rows 0, 0, 0, 1, 1.
        int sy = static_cast<int>((static_cast<long long>(y) * image.height) / size.height);
        for (int x = 0; x < size.width; ++x) {
            int sx = static_cast<int>((static_cast<long long>(x) * image.width) / size.width);
            out.pixels[static_cast<std::size_t>(y) * size.width + x] = image.at(sx, sy);
        }
    }
    return out;
}

}  // namespace sszek::platform::x11
