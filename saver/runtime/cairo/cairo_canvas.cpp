/*
 * Draws boxes, lines, pictures and layers into pixel memory through the Cairo calls that cairo()
 * supplies. A Canvas is a Cairo context over a frame, an Image or a Layer, and a Layer owns an
 * ARGB32 surface whose alpha can serve as a coverage mask. Such a mask can be recoloured in place,
 * or drawn through a table that maps each coverage to a finished pixel. Where code touches pixels
 * directly it flushes Cairo first and marks the surface dirty afterwards.
 */
#include "runtime/cairo/cairo_canvas.h"
#include "runtime/cairo/cairo_library.h"

#include "platform/address_space.h"
#include "runtime/cairo/image_surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace sszek::runtime {
namespace {

void setSource(cairo_t* cr, Colour c) {
    cairo().cairo_set_source_rgb(cr, redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0);
}

// Strokes the path `trace` makes, crisp, with the pen centred on it.
template <typename Trace>
void strokeCrisp(cairo_t* cr, double penWidth, Colour colour, Trace trace) {
    // Save and restore bring back the antialiasing, source and line width. The path is not part of
    // the saved state, but cairo_stroke uses it up, so none is left for the next drawing.
    cairo().cairo_save(cr);
    cairo().cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    setSource(cr, colour);
    cairo().cairo_set_line_width(cr, penWidth);
    trace();
    cairo().cairo_stroke(cr);
    cairo().cairo_restore(cr);
}

// Cairo draws nothing, and says nothing, on what it could not allocate.
void expectMemory(cairo_status_t status) {
    if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
}

}  // namespace

Layer::Layer(int width, int height) : impl_(std::make_unique<Impl>()) {
    // Cairo's block, but the program's picture: it leaves the libraries
    // their room as the program's own blocks do.
    const std::size_t bytes =
        static_cast<std::size_t>(std::max(width, 0)) * 4 * static_cast<std::size_t>(std::max(height, 0));
    if (bytes >= platform::kLargeBlock) platform::ensureRoomFor(bytes);
    impl_->surface.reset(cairo().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // Cairo hands back a surface in an error state rather than null. Only lack of memory throws
    // here; after any other error, drawing on the surface has no effect.
    if (cairo().cairo_surface_status(impl_->surface.get()) == CAIRO_STATUS_NO_MEMORY)
        throw platform::AddressSpaceShortage(bytes, {});
}
Layer::~Layer() = default;
int Layer::width() const { return cairo().cairo_image_surface_get_width(impl_->surface.get()); }
int Layer::height() const { return cairo().cairo_image_surface_get_height(impl_->surface.get()); }

// Keeps each pixel's alpha and discards its old colour, so a layer can be recoloured repeatedly.
// Only the top left width by height pixels change, and transparent ones stay zero.
void Layer::recolour(int width, int height, Colour colour) {
    // Filling a shape leaves each pixel at (c * a / 255, a) for its coverage
    // a, rounded as Cairo rounds it (halves down); the same sum gives the
    // pixels the new colour would have been filled with.
    std::array<std::array<std::uint32_t, 256>, 3> times{};
    const int channel[3] = {redOf(colour), greenOf(colour), blueOf(colour)};
    for (int c = 0; c < 3; ++c)
        for (std::uint32_t a = 0; a < 256; ++a) {
            // Divides by 255 without a division: channel 200 at coverage 128 gives t = 25727, then
            // (25727 + 100) >> 8 = 100, for 100.39 exact. Full coverage returns the channel
            // itself. Tabulating this spares three multiplications per pixel.
            const std::uint32_t t = static_cast<std::uint32_t>(channel[c]) * a + 0x7F;
            times[c][a] = (t + (t >> 8)) >> 8;
        }
    cairo_surface_t* s = impl_->surface.get();
    // Pending drawing must be in memory before the alphas are read.
    cairo().cairo_surface_flush(s);
    unsigned char* data = cairo().cairo_image_surface_get_data(s);
    const int stride = cairo().cairo_image_surface_get_stride(s);
    // Held to the layer's real size, because the loops below write raw memory.
    width = std::min(width, this->width());
    height = std::min(height, this->height());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = row[x] >> 24;
            row[x] = a << 24 | times[0][a] << 16 | times[1][a] << 8 | times[2][a];
        }
    }
    cairo().cairo_surface_mark_dirty(s);
}

// Gets the blend of colour over under for every coverage by really drawing it: a one-row layer
// whose pixel a has alpha a is recoloured and drawn on a flat background. The table thus follows
// Cairo's own rounding, and it holds for this pair of colours only.
CoverageTable Layer::coverageTable(Colour colour, Colour under) {
    Layer ramp(256, 1);
    cairo_surface_t* s = ramp.impl_->surface.get();
    cairo().cairo_surface_flush(s);
    auto* row = reinterpret_cast<std::uint32_t*>(cairo().cairo_image_surface_get_data(s));
    for (std::uint32_t a = 0; a < 256; ++a) row[a] = a << 24;
    cairo().cairo_surface_mark_dirty(s);
    ramp.recolour(256, 1, colour);
    platform::Image flat{256, 1, std::vector<std::uint32_t>(256)};
    {
        // The block ends the canvas, and with it the view of flat, before the pixels are copied
        // out.
        Canvas canvas(flat);
        canvas.paint(under);
        canvas.drawLayer(ramp, 0, 0);
        canvas.flush();
    }
    CoverageTable table;
    std::copy(flat.pixels.begin(), flat.pixels.end(), table.begin());
    return table;
}

PictureView::PictureView() : impl_(std::make_unique<Impl>()) {}
PictureView::~PictureView() = default;
void PictureView::reset() { impl_->view.reset(); }

// Cairo draws in the caller's memory without copying it, so the pixels must outlive the canvas.
Canvas::Canvas(const platform::FrameBuffer& target) : impl_(std::make_unique<Impl>()) {
    impl_->target.reset(cairo().cairo_image_surface_create_for_data(target.pixels, CAIRO_FORMAT_RGB24, target.width,
                                                                    target.height, target.stride));
    impl_->cr.reset(cairo().cairo_create(impl_->target.get()));
    // cairo_create takes over an error its surface already has, so this one check covers both
    // allocations.
    expectMemory(cairo().cairo_status(impl_->cr.get()));
}

Canvas::Canvas(platform::Image& target) : impl_(std::make_unique<Impl>()) {
    impl_->target = viewOf(target);
    impl_->cr.reset(cairo().cairo_create(impl_->target.get()));
    expectMemory(cairo().cairo_status(impl_->cr.get()));
}

// Leaves impl_->target empty because the layer owns the surface, which also makes flush() do
// nothing here.
Canvas::Canvas(Layer& target) : impl_(std::make_unique<Impl>()) {
    impl_->cr.reset(cairo().cairo_create(target.impl().surface.get()));
    expectMemory(cairo().cairo_status(impl_->cr.get()));
}

Canvas::~Canvas() = default;

void Canvas::save() { cairo().cairo_save(impl_->cr.get()); }
void Canvas::restore() { cairo().cairo_restore(impl_->cr.get()); }

// Cairo intersects the rectangle with the current clip, so clipping can only narrow. Call save()
// before and restore() after to get the wider area back.
void Canvas::clip(const platform::PixelRect& r) {
    cairo().cairo_rectangle(impl_->cr.get(), r.x, r.y, r.width, r.height);
    cairo().cairo_clip(impl_->cr.get());
}

// Fills the whole clip, and leaves the colour set as the source.
void Canvas::paint(Colour colour) {
    setSource(impl_->cr.get(), colour);
    cairo().cairo_paint(impl_->cr.get());
}

void Canvas::clear() {
    cairo_t* cr = impl_->cr.get();
    cairo().cairo_save(cr);
    // CLEAR zeroes alpha as well as colour within the clip. The restore matters, since later
    // drawing would otherwise erase too.
    cairo().cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo().cairo_paint(cr);
    cairo().cairo_restore(cr);
}

void Canvas::fillBox(double x, double y, double width, double height, Colour colour) {
    cairo_t* cr = impl_->cr.get();
    cairo().cairo_save(cr);
    // Without antialiasing a fractional edge takes or leaves whole pixels, and no blended fringe
    // appears.
    cairo().cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    setSource(cr, colour);
    cairo().cairo_rectangle(cr, x, y, width, height);
    cairo().cairo_fill(cr);
    cairo().cairo_restore(cr);
}

// Cairo's default butt caps add no length, so a line from a point to itself draws nothing.
void Canvas::line(double ax, double ay, double bx, double by, double penWidth, Colour colour) {
    cairo_t* cr = impl_->cr.get();
    strokeCrisp(cr, penWidth, colour, [&] {
        cairo().cairo_move_to(cr, ax, ay);
        cairo().cairo_line_to(cr, bx, by);
    });
}

// Half the pen falls outside the box: a pen of width 2 on an edge at x = 10 covers 9 to 11.
void Canvas::outline(double x, double y, double width, double height, double penWidth, Colour colour) {
    cairo_t* cr = impl_->cr.get();
    strokeCrisp(cr, penWidth, colour, [&] { cairo().cairo_rectangle(cr, x, y, width, height); });
}

// Blends by the layer's alpha. Beyond its edges the source is transparent, so painting the whole
// clip changes nothing there.
void Canvas::drawLayer(const Layer& layer, int x, int y) {
    cairo().cairo_set_source_surface(impl_->cr.get(), layer.impl().surface.get(), x, y);
    cairo().cairo_paint(impl_->cr.get());
}

// Overwrites instead of blending, even at coverage 0. The background must therefore already be the
// colour the table was made with as under, or the layer's rectangle will show.
void Canvas::drawCoverage(const Layer& layer, int x, int y, const CoverageTable& table) {
    cairo_t* cr = impl_->cr.get();
    cairo_surface_t* from = layer.impl().surface.get();
    cairo().cairo_surface_flush(from);
    const auto* in = cairo().cairo_image_surface_get_data(from);
    const int inStride = cairo().cairo_image_surface_get_stride(from);
    // The clip is always a rectangle here, so its extents are the clip.
    double cx0, cy0, cx1, cy1;
    cairo().cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    // With the layer at x = 10, 50 wide, and a clip from 20 to 40, columns 20 to 39 are written
    // from layer columns 10 to 29. Floor and ceil include pixels the clip only partly covers.
    int x0 = std::max(x, static_cast<int>(std::floor(cx0))), y0 = std::max(y, static_cast<int>(std::floor(cy0)));
    int x1 = std::min(x + layer.width(), static_cast<int>(std::ceil(cx1)));
    int y1 = std::min(y + layer.height(), static_cast<int>(std::ceil(cy1)));
    // Must come before the sizes are used below, where a negative one would turn into a huge
    // allocation.
    if (x1 <= x0 || y1 <= y0) return;
    // ox and oy say which target pixel the first pixel of out stands for. The bounds are captured
    // by reference, so narrowing them later takes effect here.
    auto pixelsFor = [&](std::uint32_t* out, std::ptrdiff_t outStride, int ox, int oy) {
        for (int py = y0; py < y1; ++py) {
            const auto* src =
                reinterpret_cast<const std::uint32_t*>(in + static_cast<std::ptrdiff_t>(py - y) * inStride);
            auto* dst = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(out) + (py - oy) * outStride);
            for (int px = x0; px < x1; ++px) dst[px - ox] = table[src[px - x] >> 24];
        }
    };
    cairo_surface_t* target = cairo().cairo_get_target(cr);
    // RGB24 ignores the top byte, so table entries can be stored as they are. A layer's surface
    // reads that byte as alpha and takes the slower way below.
    if (cairo().cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
        cairo().cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24) {
        // The frame itself: written straight, as the blend would have left it.
        cairo().cairo_surface_flush(target);
        const int w = cairo().cairo_image_surface_get_width(target), h = cairo().cairo_image_surface_get_height(target);
        // Cairo does not clip raw writes, so the bounds are held to the surface itself.
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, w);
        y1 = std::min(y1, h);
        if (x1 <= x0 || y1 <= y0) return;
        pixelsFor(reinterpret_cast<std::uint32_t*>(cairo().cairo_image_surface_get_data(target)),
                  cairo().cairo_image_surface_get_stride(target), 0, 0);
        cairo().cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
        return;
    }
    // Any other target: the same pixels as a picture of their own.
    platform::Image part{x1 - x0, y1 - y0, std::vector<std::uint32_t>(static_cast<std::size_t>(x1 - x0) * (y1 - y0))};
    pixelsFor(part.pixels.data(), static_cast<std::ptrdiff_t>(part.width) * 4, x0, y0);
    // Declared after part and so destroyed before it: the view does not outlive the pixels it
    // looks at.
    PictureView view;
    drawPicture(part, view, x0, y0);
}

void Canvas::drawPicture(const platform::Image& picture, PictureView& view, int x, int y) {
    paintImage(impl_->cr.get(), view.impl().view, picture, x, y);
}

// Needed before anyone reads the frame or image memory directly, as Cairo may hold drawing back.
void Canvas::flush() {
    if (impl_->target) cairo().cairo_surface_flush(impl_->target.get());
}

}  // namespace sszek::runtime
