/*
 * Draws in plain memory, one 32-bit pixel at a time, into a frame buffer, an image or a layer. A
 * canvas borrows its target's pixels, so the target must outlive it and keep its storage. Solid
 * shapes end in span, which clips and overwrites; glyph masks and layers are clipped by intersect
 * and blended by over. Layers hold premultiplied colour with alpha in the top byte, while the
 * other targets keep that byte zero, and hasAlpha tells the two apart.
 */
#include "runtime/pixels/pixel_canvas.h"

#include <algorithm>
#include <cmath>

namespace sszek::runtime {
namespace {

// Rectangles that do not meet give a size of 0, never a negative one, so loops over the result
// simply do not run: columns 0..10 and 20..30 give x0 = 20, x1 = 10, width 0.
platform::PixelRect intersect(const platform::PixelRect& a, const platform::PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The form's 0x00BBGGRR as a pixel 0x00RRGGBB, opaque in a layer.
std::uint32_t opaquePixel(Colour c, bool withAlpha) {
    const std::uint32_t pixel = (static_cast<std::uint32_t>(redOf(c)) << 16) |
                                (static_cast<std::uint32_t>(greenOf(c)) << 8) | static_cast<std::uint32_t>(blueOf(c));
    return pixel | (withAlpha ? 0xFF000000u : 0u);
}

// dst = src + dst * (1 - alpha), per channel, with 8-bit premultiplied values.
std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    // The top byte of the source is its alpha; 255 replaces the target and an all-zero pixel
    // leaves it alone, both without arithmetic.
    const std::uint32_t a = src >> 24;
    if (a == 255) return src;
    if (a == 0 && (src & 0xFFFFFFu) == 0) return dst;
    const std::uint32_t keep = 255 - a;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        // Divides by 255 with rounding, using shifts only: d = 200 and keep = 127 give 25528, then
        // (25528 + 99) >> 8 = 100, where 25400 / 255 is 99.6.
        std::uint32_t v = d * keep + 128;
        v = s + ((v + (v >> 8)) >> 8);
        // A properly premultiplied source cannot pass 255 here; the limit stops one whose colour
        // exceeds its alpha from spilling into the next channel.
        out |= std::min<std::uint32_t>(v, 255) << shift;
    }
    return out;
}

// The premultiplied pixel of `colour` at 8-bit coverage `a`.
std::uint32_t covered(Colour c, std::uint32_t a) {
    // The same rounded division by 255 as in over, so coverage 255 keeps the channel exactly and
    // coverage 0 gives 0.
    auto scale = [a](int v) {
        std::uint32_t t = static_cast<std::uint32_t>(v) * a + 128;
        return (t + (t >> 8)) >> 8;
    };
    return (a << 24) | (scale(redOf(c)) << 16) | (scale(greenOf(c)) << 8) | scale(blueOf(c));
}

}  // namespace

Layer::Layer(int width, int height) : impl_(std::make_unique<Impl>()) {
    // A size of zero or less becomes 1, so a layer has at least one pixel; all start fully
    // transparent.
    impl_->width = std::max(1, width);
    impl_->height = std::max(1, height);
    impl_->pixels.assign(static_cast<std::size_t>(impl_->width) * impl_->height, 0u);
}
Layer::~Layer() = default;
int Layer::width() const { return impl_->width; }
int Layer::height() const { return impl_->height; }

void Layer::recolour(int width, int height, Colour colour) {
    // Text is blended from one coverage image, leaving (colour * a, a).
    width = std::min(width, impl_->width);
    // Clamped so that a larger request stays inside the layer; pixels beyond the given size keep
    // their old colour. Only the alpha of a pixel is read, so recolouring repeatedly loses no
    // precision.
    height = std::min(height, impl_->height);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = impl_->pixels.data() + static_cast<std::size_t>(y) * impl_->width;
        for (int x = 0; x < width; ++x) row[x] = covered(colour, row[x] >> 24);
    }
}

CoverageTable Layer::coverageTable(Colour colour, Colour under) {
    // A one-row layer whose pixel at x has coverage x. Sending it through recolour and drawLayer
    // makes the table agree exactly with ordinary blending: entry 0 is the background and entry
    // 255 the full colour.
    Layer ramp(256, 1);
    for (std::uint32_t a = 0; a < 256; ++a) ramp.impl_->pixels[a] = a << 24;
    ramp.recolour(256, 1, colour);
    platform::Image flat{256, 1, std::vector<std::uint32_t>(256)};
    {
        Canvas canvas(flat);
        canvas.paint(under);
        canvas.drawLayer(ramp, 0, 0);
    }
    CoverageTable table;
    std::copy(flat.pixels.begin(), flat.pixels.end(), table.begin());
    return table;
}

PictureView::PictureView() : impl_(std::make_unique<Impl>()) {}
PictureView::~PictureView() = default;
// drawPicture reads the image afresh at each call and ignores its view, so there is nothing to
// drop.
void PictureView::reset() {}

Canvas::Canvas(const platform::FrameBuffer& target) : impl_(std::make_unique<Impl>()) {
    impl_->pixels = reinterpret_cast<std::uint32_t*>(target.pixels);
    impl_->width = target.width;
    impl_->height = target.height;
    // The buffer's stride is in bytes and the canvas counts in pixels. Rows may be longer than the
    // visible width, so they are stepped by stride, not width.
    impl_->stride = static_cast<std::size_t>(target.stride) / 4;
    impl_->clip = {0, 0, target.width, target.height};
}

Canvas::Canvas(platform::Image& target) : impl_(std::make_unique<Impl>()) {
    impl_->pixels = target.pixels.data();
    impl_->width = target.width;
    impl_->height = target.height;
    impl_->stride = static_cast<std::size_t>(target.width);
    impl_->clip = {0, 0, target.width, target.height};
}

Canvas::Canvas(Layer& target) : impl_(std::make_unique<Impl>()) {
    Layer::Impl& layer = target.impl();
    impl_->pixels = layer.pixels.data();
    impl_->width = layer.width;
    impl_->height = layer.height;
    impl_->stride = static_cast<std::size_t>(layer.width);
    // Makes fills opaque in the alpha byte and lets blending keep the alpha it computes.
    impl_->hasAlpha = true;
    impl_->clip = {0, 0, layer.width, layer.height};
}

Canvas::~Canvas() = default;

void Canvas::save() { impl_->saved.push_back(impl_->clip); }
void Canvas::restore() {
    // A restore without a matching save leaves the clip as it is.
    if (impl_->saved.empty()) return;
    impl_->clip = impl_->saved.back();
    impl_->saved.pop_back();
}
// Clipping can only narrow the area; to widen it again, save beforehand and restore.
void Canvas::clip(const platform::PixelRect& rect) { impl_->clip = intersect(impl_->clip, rect); }

// Fills columns x0 up to but not including x1. Rows and columns outside the clip are dropped here,
// so callers may pass coordinates beyond the target.
void Canvas::Impl::span(int y, int x0, int x1, Colour colour) {
    if (y < clip.y || y >= clip.y + clip.height) return;
    x0 = std::max(x0, clip.x);
    x1 = std::min(x1, clip.x + clip.width);
    if (x0 >= x1) return;
    std::fill(row(y) + x0, row(y) + x1, opaquePixel(colour, hasAlpha));
}

void Canvas::Impl::blendCoverage(const std::uint8_t* coverage, std::size_t coverageStride, int x, int y, int w, int h,
                                 Colour colour) {
    const platform::PixelRect area = intersect(clip, {x, y, w, h});
    for (int py = area.y; py < area.y + area.height; ++py) {
        // The mask is indexed from its own unclipped corner, so a glyph cut off at the left stays
        // in place: with x = -3 and a clip starting at 0, the first value read is c[3].
        const std::uint8_t* c = coverage + static_cast<std::size_t>(py - y) * coverageStride;
        std::uint32_t* out = row(py);
        for (int px = area.x; px < area.x + area.width; ++px) {
            const std::uint32_t a = c[px - x];
            if (a == 0) continue;
            std::uint32_t& d = out[px];
            // A target without alpha counts as opaque while blending, and its top byte is cleared
            // again afterwards.
            const std::uint32_t result = over(covered(colour, a), hasAlpha ? d : (d | 0xFF000000u));
            d = hasAlpha ? result : (result & 0xFFFFFFu);
        }
    }
}

void Canvas::paint(Colour colour) {
    for (int y = impl_->clip.y; y < impl_->clip.y + impl_->clip.height; ++y)
        impl_->span(y, impl_->clip.x, impl_->clip.x + impl_->clip.width, colour);
}

// Writes zero to the clipped area: transparent in a layer, black elsewhere.
void Canvas::clear() {
    const platform::PixelRect& c = impl_->clip;
    for (int y = c.y; y < c.y + c.height; ++y) std::fill(impl_->row(y) + c.x, impl_->row(y) + c.x + c.width, 0u);
}

void Canvas::fillBox(double x, double y, double width, double height, Colour colour) {
    // Whole pixels whose centres lie inside the box.
    const int x0 = static_cast<int>(std::ceil(x - 0.5)), x1 = static_cast<int>(std::ceil(x + width - 0.5));
    const int y0 = static_cast<int>(std::ceil(y - 0.5)), y1 = static_cast<int>(std::ceil(y + height - 0.5));
    for (int py = y0; py < y1; ++py) impl_->span(py, x0, x1, colour);
}

void Canvas::line(double ax, double ay, double bx, double by, double penWidth, Colour colour) {
    // The pen sweeps a rectangle along the segment (flat ends); a pixel is
    // drawn when its centre lies inside it.
    const double dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
    // Without length there is no direction to divide out, so nothing is drawn, not even a dot.
    if (length <= 0) return;
    const double ux = dx / length, uy = dy / length;  // along the line
    const double nx = -uy, ny = ux;                   // across it
    const double half = penWidth / 2;
    // A generous estimate of how far the pen extends above and below the segment; surplus rows
    // come out empty in the bounds below.
    const double reach = std::abs(nx) * half + std::abs(ny) * half;
    const int yTop = static_cast<int>(std::floor(std::min(ay, by) - reach)),
              yBottom = static_cast<int>(std::ceil(std::max(ay, by) + reach));
    for (int py = yTop; py <= yBottom; ++py) {
        const double cy = py + 0.5;
        double lo = -1e18, hi = 1e18;
        // lowValue <= k * (cx - ax) + m * (cy - ay) <= highValue, solved for cx.
        auto bound = [&](double k, double m, double lowValue, double highValue) {
            const double rest = m * (cy - ay);
            // The row runs parallel to this pair of edges, so it is wholly inside or wholly
            // outside; outside, the range is made empty.
            if (std::abs(k) < 1e-12) {
                if (rest < lowValue || rest > highValue) hi = lo - 1;
                return;
            }
            double a = (lowValue - rest) / k + ax, b = (highValue - rest) / k + ax;
            if (a > b) std::swap(a, b);
            lo = std::max(lo, a);
            hi = std::min(hi, b);
        };
        // First between the two ends, then within half a pen of the line. From (0, 5) to (10, 5)
        // with pen 2, rows 4 and 5 pass and columns 0 to 9 are filled.
        bound(ux, uy, 0, length);
        bound(nx, ny, -half, half);
        if (hi < lo) continue;
        // Unlike in fillBox, a centre exactly on the far edge counts: hi = 2.5 still includes
        // pixel 2.
        const int x0 = static_cast<int>(std::ceil(lo - 0.5)), x1 = static_cast<int>(std::floor(hi - 0.5)) + 1;
        impl_->span(py, x0, x1, colour);
    }
}

void Canvas::outline(double x, double y, double width, double height, double penWidth, Colour colour) {
    // The pen is centred on the box's edge, half outside and half inside: x = 10, width 20 and pen
    // 2 fill columns 9, 10, 29 and 30.
    const double h = penWidth / 2;
    const int ox0 = static_cast<int>(std::ceil(x - h - 0.5)), ox1 = static_cast<int>(std::ceil(x + width + h - 0.5));
    const int oy0 = static_cast<int>(std::ceil(y - h - 0.5)), oy1 = static_cast<int>(std::ceil(y + height + h - 0.5));
    const int ix0 = static_cast<int>(std::ceil(x + h - 0.5)), ix1 = static_cast<int>(std::ceil(x + width - h - 0.5));
    const int iy0 = static_cast<int>(std::ceil(y + h - 0.5)), iy1 = static_cast<int>(std::ceil(y + height - h - 0.5));
    // When the pen is so thick that no interior remains, the inner edges meet or cross, and the
    // whole outer box is filled instead.
    const bool hollow = ix0 < ix1 && iy0 < iy1;
    for (int py = oy0; py < oy1; ++py) {
        if (hollow && py >= iy0 && py < iy1) {
            impl_->span(py, ox0, ix0, colour);
            impl_->span(py, ix1, ox1, colour);
        } else {
            impl_->span(py, ox0, ox1, colour);
        }
    }
}

void Canvas::drawLayer(const Layer& layer, int x, int y) {
    const Layer::Impl& src = layer.impl();
    const platform::PixelRect area = intersect(impl_->clip, {x, y, src.width, src.height});
    for (int py = area.y; py < area.y + area.height; ++py) {
        const std::uint32_t* in = src.pixels.data() + static_cast<std::size_t>(py - y) * src.width;
        std::uint32_t* out = impl_->row(py);
        for (int px = area.x; px < area.x + area.width; ++px) {
            const std::uint32_t s = in[px - x];
            // An empty layer pixel leaves the target untouched.
            if (s == 0) continue;
            std::uint32_t& d = out[px];
            const std::uint32_t result = over(s, impl_->hasAlpha ? d : (d | 0xFF000000u));
            d = impl_->hasAlpha ? result : (result & 0xFFFFFFu);
        }
    }
}

void Canvas::drawCoverage(const Layer& layer, int x, int y, const CoverageTable& table) {
    const Layer::Impl& src = layer.impl();
    const platform::PixelRect area = intersect(impl_->clip, {x, y, src.width, src.height});
    for (int py = area.y; py < area.y + area.height; ++py) {
        const std::uint32_t* in = src.pixels.data() + static_cast<std::size_t>(py - y) * src.width;
        std::uint32_t* out = impl_->row(py);
        // Overwrites every pixel in the area, even at coverage 0, so the table must be built for
        // the colour already beneath the layer. The layer's own colour is ignored.
        for (int px = area.x; px < area.x + area.width; ++px) out[px] = table[in[px - x] >> 24];
    }
}

void Canvas::drawPicture(const platform::Image& picture, PictureView&, int x, int y) {
    const platform::PixelRect area = intersect(impl_->clip, {x, y, picture.width, picture.height});
    // The picture is copied, not blended: its top byte is discarded, and in a layer it becomes
    // opaque.
    const std::uint32_t alpha = impl_->hasAlpha ? 0xFF000000u : 0u;
    for (int py = area.y; py < area.y + area.height; ++py) {
        const std::uint32_t* in = picture.pixels.data() + static_cast<std::size_t>(py - y) * picture.width;
        std::uint32_t* out = impl_->row(py);
        for (int px = area.x; px < area.x + area.width; ++px) out[px] = (in[px - x] & 0xFFFFFFu) | alpha;
    }
}

// Each drawing call has written its pixels by the time it returns, so nothing is pending.
void Canvas::flush() {}

}  // namespace sszek::runtime
