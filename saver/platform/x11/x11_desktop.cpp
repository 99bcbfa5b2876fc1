#include "platform/x11/x11_desktop.h"

#include "platform/commit_pages.h"
#include "platform/x11/x11_errors.h"
#include "platform/x11/x11_shared_image.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace sszek::platform::x11 {
namespace {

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
        unsigned long max = (1ul << bits) - 1;
        return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
    }
};

// Rows of an X image turned into 0x00RRGGBB.
class PixelConverter {
public:
    explicit PixelConverter(const Visual* visual)
        : red_(visual->red_mask),
          green_(visual->green_mask),
          blue_(visual->blue_mask),
          plain_(visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF) {}

    // Appends the rows to `to`. The usual 8-8-8 screen's pixels are ours
    // already, less what a 32-bit visual keeps in the top byte: they are
    // copied as they are and that byte cleared while the row is at hand, and
    // nothing is written first only to be overwritten.
    void append(const XImage* from, int rows, std::vector<std::uint32_t>& to, int width) const {
        const bool nativeOrder = (from->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
        if (from->bits_per_pixel == 32 && nativeOrder && plain_) {
            for (int y = 0; y < rows; ++y) {
                const auto* in = reinterpret_cast<const std::uint32_t*>(from->data + static_cast<std::ptrdiff_t>(y) *
                                                                                         from->bytes_per_line);
                const std::size_t start = to.size();
                to.insert(to.end(), in, in + width);
                std::uint32_t* __restrict row = to.data() + start;
                for (int x = 0; x < width; ++x) row[x] &= 0xFFFFFFu;
            }
            return;
        }
        const std::size_t start = to.size();
        to.resize(start + static_cast<std::size_t>(rows) * width);
        convert(from, rows, to.data() + start, width);
    }

private:
    void convert(const XImage* from, int rows, std::uint32_t* to, int width) const {
        const bool nativeOrder = (from->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
        for (int y = 0; y < rows; ++y) {
            std::uint32_t* out = to + static_cast<std::size_t>(y) * width;
            const char* row = from->data + static_cast<std::ptrdiff_t>(y) * from->bytes_per_line;
            if (from->bits_per_pixel == 32 && nativeOrder) {
                for (int x = 0; x < width; ++x) {
                    std::uint32_t p;
                    std::memcpy(&p, row + 4 * x, 4);
                    out[x] = rgb(p);
                }
            } else if (from->bits_per_pixel == 16 && nativeOrder) {
                for (int x = 0; x < width; ++x) {
                    std::uint16_t p;
                    std::memcpy(&p, row + 2 * x, 2);
                    out[x] = rgb(p);
                }
            } else {
                for (int x = 0; x < width; ++x) out[x] = rgb(XGetPixel(const_cast<XImage*>(from), x, y));
            }
        }
    }

    std::uint32_t rgb(unsigned long p) const { return red_.level(p) << 16 | green_.level(p) << 8 | blue_.level(p); }

    Channel red_, green_, blue_;
    bool plain_;
};

std::optional<Image> readDrawable(Display* display, Drawable drawable, Visual* visual, int depth, PixelRect area) {
    if (area.empty() || visual == nullptr) return std::nullopt;
    if (visual->c_class != TrueColor && visual->c_class != DirectColor) return std::nullopt;
    if (depth < 15) return std::nullopt;

    // The image carries no masks when the drawable is a pixmap, so they come
    // from the visual the pixels were drawn for.
    const PixelConverter converter(visual);
    Image image;
    image.width = area.width;
    image.height = area.height;
    image.pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
    // Every page is written below; one call provides them all.
    commitPages(image.pixels.data(), image.pixels.capacity() * sizeof(std::uint32_t));

    // About a megabyte a band: few round trips, little memory.
    const int bandRows = std::clamp((1 << 18) / std::max(1, area.width), 1, area.height);
    // One band of rows at a time in memory shared with the server.
    SharedImage band(display, visual, depth, area.width, bandRows);
    ErrorTrap trap(display);
    for (int y = 0; y < area.height; y += bandRows) {
        const int rows = std::min(bandRows, area.height - y);
        if (band.usable()) {
            XImage* shared = band.image();
            shared->height = rows;
            // The call fails when the server answers with an error: no
            // round trip of its own is needed to know.
            if (XShmGetImage(display, drawable, shared, area.x, area.y + y, AllPlanes)) {
                converter.append(shared, rows, image.pixels, area.width);
                continue;
            }
            // A drawable the server cannot read through shared memory: the
            // connection then carries the pixels.
        }
        XImagePtr part(XGetImage(display, drawable, area.x, area.y + y, static_cast<unsigned>(area.width),
                                 static_cast<unsigned>(rows), AllPlanes, ZPixmap));
        if (trap.failed() || !part || part->bits_per_pixel < 15) return std::nullopt;
        converter.append(part.get(), rows, image.pixels, area.width);
    }
    return image;
}

PixelRect clipped(PixelRect area, int width, int height) {
    const int x0 = std::clamp(area.x, 0, width), y0 = std::clamp(area.y, 0, height);
    const int x1 = std::clamp(area.x + area.width, 0, width), y1 = std::clamp(area.y + area.height, 0, height);
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

// The pixmap id a host stored on `window`, or 0.
Pixmap screenshotProperty(Display* display, Window window) {
    // Newer hosts name the property without the X, older ones with it.
    for (const char* name : {"_SCREENSAVER_SCREENSHOT", "_XSCREENSAVER_SCREENSHOT"}) {
        Atom atom = XInternAtom(display, name, True);
        if (atom == None) continue;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ErrorTrap trap(display);
        int status =
            XGetWindowProperty(display, window, atom, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data);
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

Visual* visualForDepth(Display* display, int depth, Visual* preferred, int preferredDepth) {
    if (preferred && preferredDepth == depth) return preferred;
    int screen = DefaultScreen(display);
    if (DefaultDepth(display, screen) == depth) return DefaultVisual(display, screen);
    XVisualInfo info;
    if (XMatchVisualInfo(display, screen, depth, TrueColor, &info)) return info.visual;
    return nullptr;
}

}  // namespace

std::optional<Image> readRootWindow(Display* display, std::optional<PixelRect> area) {
    if (display == nullptr) return std::nullopt;
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    {
        ErrorTrap trap(display);
        Status ok = XGetWindowAttributes(display, root, &attributes);
        if (trap.failed() || !ok) return std::nullopt;
    }
    const PixelRect whole{0, 0, attributes.width, attributes.height};
    return readDrawable(display, root, attributes.visual, attributes.depth,
                        clipped(area.value_or(whole), whole.width, whole.height));
}

std::optional<std::function<std::optional<Image>()>> keepRootWindow(Display* display, PixelRect area) {
    if (display == nullptr) return std::nullopt;
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    {
        ErrorTrap trap(display);
        if (!XGetWindowAttributes(display, root, &attributes) || trap.failed()) return std::nullopt;
    }
    const PixelRect part = clipped(area, attributes.width, attributes.height);
    if (part.empty()) return std::nullopt;
    // Nothing waits for the copy: its errors (too little server memory, most
    // likely) are looked at when it is read, after the screen is covered.
    auto copying = std::make_shared<LateErrors>(display);
    const Pixmap pixmap = XCreatePixmap(display, root, static_cast<unsigned>(part.width),
                                        static_cast<unsigned>(part.height), static_cast<unsigned>(attributes.depth));
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;  // what the screen shows, windows and all
    values.graphics_exposures = False;
    GC gc = XCreateGC(display, root, GCSubwindowMode | GCGraphicsExposures, &values);
    XCopyArea(display, root, pixmap, gc, part.x, part.y, static_cast<unsigned>(part.width),
              static_cast<unsigned>(part.height), 0, 0);
    XFreeGC(display, gc);
    copying->close();
    // Sent now, not waited for: the picture is the screen as it is at this
    // moment, before anyone else draws on it.
    XFlush(display);
    // The server copies before it handles anything sent later, our window's
    // mapping included.
    class Kept {
    public:
        Kept(Display* display, Pixmap pixmap, std::shared_ptr<LateErrors> copying)
            : display_(display), pixmap_(pixmap), copying_(std::move(copying)) {}
        ~Kept() { release(); }
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;
        Display* display() const { return display_; }
        Pixmap pixmap() const { return pixmap_; }
        bool copied() const { return !copying_->failed(); }
        void release() {
            if (pixmap_ == None) return;
            // A pixmap the server could not make is not there to free.
            if (copied()) {
                XFreePixmap(display_, pixmap_);
                // Sent at once: the server gets a screen's worth of memory
                // back now, not with the next frame.
                XFlush(display_);
            }
            pixmap_ = None;
        }

    private:
        Display* display_;
        Pixmap pixmap_;
        std::shared_ptr<LateErrors> copying_;
    };
    auto kept = std::make_shared<Kept>(display, pixmap, std::move(copying));
    Visual* visual = attributes.visual;
    const int depth = attributes.depth;
    return [kept, visual, depth, part]() -> std::optional<Image> {
        if (kept->pixmap() == None) return std::nullopt;
        if (!kept->copied()) {
            kept->release();
            return std::nullopt;
        }
        std::optional<Image> image =
            readDrawable(kept->display(), kept->pixmap(), visual, depth, PixelRect{0, 0, part.width, part.height});
        kept->release();
        return image;
    };
}

std::optional<Image> readHostScreenshot(Display* display, unsigned long window, std::optional<PixelRect> area) {
    if (display == nullptr) return std::nullopt;
    Window root = DefaultRootWindow(display);
    Pixmap pixmap = screenshotProperty(display, window);
    if (pixmap == None && window != root) pixmap = screenshotProperty(display, root);
    if (pixmap == None) return std::nullopt;

    Window geometryRoot;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XWindowAttributes attributes{};
    {
        ErrorTrap trap(display);
        Status ok = XGetGeometry(display, pixmap, &geometryRoot, &x, &y, &width, &height, &border, &depth);
        if (trap.failed() || !ok) return std::nullopt;
        if (!XGetWindowAttributes(display, window, &attributes) || trap.failed()) attributes = XWindowAttributes{};
    }
    Visual* visual = visualForDepth(display, static_cast<int>(depth), attributes.visual, attributes.depth);
    const PixelSize size{static_cast<int>(width), static_cast<int>(height)};
    const PixelRect part = area ? screenshotPart(size, *area) : PixelRect{0, 0, size.width, size.height};
    return readDrawable(display, pixmap, visual, static_cast<int>(depth), clipped(part, size.width, size.height));
}

PixelRect screenshotPart(PixelSize pixmap, PixelRect window) {
    return PixelRect{pixmap.width > window.width ? window.x : 0, pixmap.height > window.height ? window.y : 0,
                     window.width, window.height};
}

std::optional<PixelRect> windowRootArea(Display* display, unsigned long window) {
    if (display == nullptr) return std::nullopt;
    ErrorTrap trap(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || trap.failed()) return std::nullopt;
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child) || trap.failed())
        return std::nullopt;
    return PixelRect{x, y, attributes.width, attributes.height};
}

Image cropImage(const Image& image, PixelRect area) {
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
        int sy = static_cast<int>((static_cast<long long>(y) * image.height) / size.height);
        for (int x = 0; x < size.width; ++x) {
            int sx = static_cast<int>((static_cast<long long>(x) * image.width) / size.width);
            out.pixels[static_cast<std::size_t>(y) * size.width + x] = image.at(sx, sy);
        }
    }
    return out;
}

}  // namespace sszek::platform::x11
