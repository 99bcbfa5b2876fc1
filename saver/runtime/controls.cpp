#include "runtime/controls.h"

#include "runtime/image_surface.h"
#include "runtime/runtime.h"

#include <algorithm>
#include <cmath>

namespace sszek::runtime {
namespace {

void setSource(cairo_t* cr, Colour c) {
    cairo_set_source_rgb(cr, redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0);
}

}  // namespace

// ---- Control --------------------------------------------------------------

Control::Control(Runtime& runtime, Kind kind, std::string name, Control* container)
    : runtime_(runtime), kind_(kind), name_(std::move(name)), container_(container) {
    if (container_) container_->children_.push_back(this);
    runtime_.attach(this);
}

Control::~Control() {
    if (container_) std::erase(container_->children_, this);
    runtime_.detach(this);
}

void Control::setRect(TwipRect r) {
    const bool sizeChanged = r.width != rect_.width || r.height != rect_.height;
    damage();
    rect_ = r;
    if (sizeChanged) resized();
    damage();
}

void Control::setVisible(bool v) {
    if (v == visible_) return;
    const bool uncovers = !v && receivesMouse() && shownOnScreen();
    // Whichever state is on screen, the area it covers needs composing again.
    damage();
    visible_ = v;
    damage();
    if (uncovers) runtime_.uncovered(screenRect());
}

bool Control::shownOnScreen() const {
    for (const Control* c = this; c; c = c->container_)
        if (!c->visible_) return false;
    return true;
}

double Control::screenX() const {
    double twips = 0;
    for (const Control* c = this; c; c = c->container_) twips += c->rect_.left;
    return twips / runtime_.twipsPerPixelX();
}

double Control::screenY() const {
    double twips = 0;
    for (const Control* c = this; c; c = c->container_) twips += c->rect_.top;
    return twips / runtime_.twipsPerPixelY();
}

platform::PixelRect Control::screenRect() const {
    const int x = static_cast<int>(std::floor(screenX() + 0.5));
    const int y = static_cast<int>(std::floor(screenY() + 0.5));
    const int w = static_cast<int>(std::floor(rect_.width / runtime_.twipsPerPixelX() + 0.5));
    const int h = static_cast<int>(std::floor(rect_.height / runtime_.twipsPerPixelY() + 0.5));
    return {x, y, w, h};
}

void Control::damage() {
    if (shownOnScreen()) runtime_.addDamage(screenRect());
}

// ---- PictureBox -----------------------------------------------------------

PictureBox::PictureBox(Runtime& runtime, std::string name, Control* container, Kind kind)
    : Control(runtime, kind, std::move(name), container) {}

double PictureBox::pxX(double twips) const { return twips / runtime_.twipsPerPixelX(); }
double PictureBox::pxY(double twips) const { return twips / runtime_.twipsPerPixelY(); }

void PictureBox::setBackColor(Colour c) {
    if (c == backColor_) return;
    backColor_ = c;
    damage();
}

void PictureBox::setBorder(bool b) {
    border_ = b;
    damage();
}

void PictureBox::setPicture(std::shared_ptr<const platform::Image> picture) {
    picture_ = std::move(picture);
    pictureSurface_.reset();
    damage();
}

void PictureBox::ensureImage() {
    const auto r = screenRect();
    const int w = std::max(1, r.width), h = std::max(1, r.height);
    if (image_ && w <= imageWidth_ && h <= imageHeight_) return;
    // The persistent image only ever grows, keeping what was drawn, as a
    // window's backing image does when the window is enlarged.
    const int nw = std::max(w, imageWidth_), nh = std::max(h, imageHeight_);
    CairoSurface grown(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nw, nh));
    if (image_) {
        CairoContext cr(cairo_create(grown.get()));
        cairo_set_source_surface(cr.get(), image_.get(), 0, 0);
        cairo_paint(cr.get());
    }
    image_ = std::move(grown);
    imageWidth_ = nw;
    imageHeight_ = nh;
}

void PictureBox::resized() {
    if (image_) ensureImage();
}

void PictureBox::damagePixels(double x0, double y0, double x1, double y1) {
    if (!shownOnScreen()) return;
    const double ox = screenX(), oy = screenY();
    const int left = static_cast<int>(std::floor(ox + std::min(x0, x1))) - 1;
    const int top = static_cast<int>(std::floor(oy + std::min(y0, y1))) - 1;
    const int right = static_cast<int>(std::ceil(ox + std::max(x0, x1))) + 1;
    const int bottom = static_cast<int>(std::ceil(oy + std::max(y0, y1))) + 1;
    runtime_.addDamage({left, top, right - left, bottom - top});
}

void PictureBox::cls() {
    // Dropping the image, rather than clearing it, gives its memory back: a
    // full-screen image is megabytes, and the next one only takes up the
    // pages that something is drawn on.
    image_.reset();
    imageWidth_ = 0;
    imageHeight_ = 0;
    currentX_ = 0;
    currentY_ = 0;
    damage();
}

double PictureBox::textWidth(const SjisString& text) {
    return runtime_.text().measure(font_, text.toUtf8()).width * runtime_.twipsPerPixelX();
}

double PictureBox::textHeight(const SjisString& text) {
    return runtime_.text().measure(font_, text.toUtf8()).height * runtime_.twipsPerPixelY();
}

void PictureBox::print(const SjisString& text, bool lineEnd) {
    const std::string utf8 = text.toUtf8();
    const TextExtent extent = runtime_.text().measure(font_, utf8);
    if (!utf8.empty()) {
        ensureImage();
        CairoContext cr(cairo_create(image_.get()));
        const double x = pxX(currentX_), y = pxY(currentY_);
        runtime_.text().draw(cr.get(), font_, utf8, x, y, redOf(foreColor_) / 255.0, greenOf(foreColor_) / 255.0,
                             blueOf(foreColor_) / 255.0);
        damagePixels(x, y, x + extent.width, y + extent.height);
    }
    if (lineEnd) {
        currentX_ = 0;
        currentY_ += extent.height * runtime_.twipsPerPixelY();
    } else {
        currentX_ += extent.width * runtime_.twipsPerPixelX();
    }
}

void PictureBox::line(LinePoint from, LinePoint to, std::optional<Colour> colour, LineKind kind) {
    double x1 = from.x, y1 = from.y;
    if (from.step) {
        x1 += currentX_;
        y1 += currentY_;
    }
    double x2 = to.x, y2 = to.y;
    if (to.step) {
        x2 += x1;
        y2 += y1;
    }
    ensureImage();
    CairoContext cr(cairo_create(image_.get()));
    // Crisp pixels, as a raster display draws lines and boxes.
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    setSource(cr.get(), colour.value_or(foreColor_));
    if (kind == LineKind::FilledBox) {
        // The box covers whole pixels from the first corner up to, not
        // including, the second, so drawing it again with the same corners in
        // another colour replaces exactly the same pixels.
        const double px1 = std::floor(pxX(std::min(x1, x2)) + 0.5), px2 = std::floor(pxX(std::max(x1, x2)) + 0.5);
        const double py1 = std::floor(pxY(std::min(y1, y2)) + 0.5), py2 = std::floor(pxY(std::max(y1, y2)) + 0.5);
        cairo_rectangle(cr.get(), px1, py1, px2 - px1, py2 - py1);
        cairo_fill(cr.get());
        damagePixels(px1, py1, px2, py2);
    } else {
        // Pixel (x, y) is the square from x to x + 1; a line joins centres.
        const double ax = pxX(x1) + 0.5, ay = pxY(y1) + 0.5, bx = pxX(x2) + 0.5, by = pxY(y2) + 0.5;
        cairo_set_line_width(cr.get(), drawWidth_);
        cairo_move_to(cr.get(), ax, ay);
        cairo_line_to(cr.get(), bx, by);
        cairo_stroke(cr.get());
        const double pad = drawWidth_;
        damagePixels(std::min(ax, bx) - pad, std::min(ay, by) - pad, std::max(ax, bx) + pad, std::max(ay, by) + pad);
    }
    currentX_ = x2;
    currentY_ = y2;
}

void PictureBox::compose(cairo_t* cr) {
    const auto r = screenRect();
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    setSource(cr, backColor_);
    cairo_paint(cr);
    if (picture_ && !picture_->empty()) paintImage(cr, pictureSurface_, *picture_, r.x, r.y);
    if (image_) {
        cairo_set_source_surface(cr, image_.get(), r.x, r.y);
        cairo_paint(cr);
    }
    if (border_) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

platform::Image PictureBox::renderedImage() const {
    const auto r = screenRect();
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, r.width), std::max(1, r.height)));
    {
        CairoContext cr(cairo_create(s.get()));
        setSource(cr.get(), backColor_);
        cairo_paint(cr.get());
        if (picture_ && !picture_->empty()) {
            CairoSurface view = viewOf(*picture_);
            cairo_set_source_surface(cr.get(), view.get(), 0, 0);
            cairo_paint(cr.get());
        }
        if (image_) {
            cairo_set_source_surface(cr.get(), image_.get(), 0, 0);
            cairo_paint(cr.get());
        }
    }
    return imageOf(s.get());
}

// ---- Form -----------------------------------------------------------------

Form::Form(Runtime& runtime, std::string name) : PictureBox(runtime, std::move(name), nullptr, Kind::Form) {
    setBackColor(0);
}

void Form::compose(cairo_t* cr) {
    // The form shows its persistent image: the desktop snapshot.
    const auto r = screenRect();
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, redOf(backColor()) / 255.0, greenOf(backColor()) / 255.0, blueOf(backColor()) / 255.0);
    cairo_paint(cr);
    if (persistentImage && !persistentImage->empty()) paintImage(cr, imageSurface_, *persistentImage, r.x, r.y);
    cairo_restore(cr);
}

// ---- Label ----------------------------------------------------------------

Label::Label(Runtime& runtime, std::string name, Control* container)
    : Control(runtime, Kind::Label, std::move(name), container) {}

void Label::setCaption(SjisString caption) {
    caption_ = std::move(caption);
    utf8_ = caption_.toUtf8();
    autoSize();
}

void Label::setForeColor(Colour c) {
    if (c == foreColor_) return;
    foreColor_ = c;
    cacheValid_ = false;
    damage();
}

void Label::setFontSize(double points) {
    font_.sizePoints = points;
    autoSize();
}

void Label::setFontBold(bool b) {
    font_.bold = b;
    autoSize();
}

void Label::setFontName(std::string face) {
    font_.face = std::move(face);
    autoSize();
}

void Label::autoSize() {
    // One line in the current font; the left and top edges stay.
    const TextExtent e = runtime_.text().measure(font_, utf8_);
    cacheValid_ = false;
    setRect({left(), top(), e.width * runtime_.twipsPerPixelX(), e.height * runtime_.twipsPerPixelY()});
}

void Label::renderCache() {
    const auto r = screenRect();
    cache_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, r.width), std::max(1, r.height)));
    CairoContext cr(cairo_create(cache_.get()));
    runtime_.text().draw(cr.get(), font_, utf8_, 0, 0, redOf(foreColor_) / 255.0, greenOf(foreColor_) / 255.0,
                         blueOf(foreColor_) / 255.0);
    cacheValid_ = true;
}

void Label::compose(cairo_t* cr) {
    // Transparent: only the characters are drawn.
    if (utf8_.empty()) return;
    const auto r = screenRect();
    // A label that moves is drawn from an image of itself; a huge one (the
    // shrinking aphorism starts far wider than the screen) is drawn directly,
    // clipped, rather than kept as megabytes of mostly invisible pixels.
    constexpr long long kLargestCachedPixels = 1 << 19;
    if (static_cast<long long>(r.width) * r.height > kLargestCachedPixels) {
        cache_.reset();
        cacheValid_ = false;
        runtime_.text().draw(cr, font_, utf8_, r.x, r.y, redOf(foreColor_) / 255.0, greenOf(foreColor_) / 255.0,
                             blueOf(foreColor_) / 255.0);
        return;
    }
    if (!cacheValid_) renderCache();
    cairo_set_source_surface(cr, cache_.get(), r.x, r.y);
    cairo_paint(cr);
}

// ---- Shape ----------------------------------------------------------------

Shape::Shape(Runtime& runtime, std::string name, Control* container)
    : Control(runtime, Kind::Shape, std::move(name), container) {}

void Shape::compose(cairo_t* cr) {
    // An outline only, drawn inside the shape's rectangle, never filled, so
    // what it encloses stays readable.
    const auto r = screenRect();
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    setSource(cr, borderColor);
    cairo_set_line_width(cr, borderWidth);
    const double inset = borderWidth / 2.0;
    cairo_rectangle(cr, r.x + inset, r.y + inset, r.width - borderWidth, r.height - borderWidth);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// ---- Timer ----------------------------------------------------------------

Timer::Timer(Runtime& runtime, std::string name, int intervalMs, bool enabled)
    : runtime_(runtime), name_(std::move(name)), interval_(intervalMs), enabled_(enabled) {
    runtime_.attach(this);
    if (enabled_) restart();
}

Timer::~Timer() { runtime_.detach(this); }

void Timer::restart() {
    due_ = runtime_.clock().now() + interval_;
    ++generation_;
}

void Timer::setEnabled(bool on) {
    if (on && !enabled_) {
        enabled_ = true;
        restart();
    } else if (!on) {
        enabled_ = false;
    }
}

void Timer::setInterval(int ms) {
    interval_ = ms;
    if (enabled_) restart();
}

}  // namespace sszek::runtime
