#include "runtime/controls.h"

#include "runtime/runtime.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace sszek::runtime {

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
    damage();
    const bool sizeChanged = sizePending_ || r.width != rect_.width || r.height != rect_.height;
    rect_ = r;
    sizePending_ = false;
    if (sizeChanged) resized();
    damage();
}

void Control::sizeLater() {
    // On screen its old box has to be composed again, and the new one. A
    // size still pending there (its container was shown since) belongs to
    // content never drawn: the container's own box was composed again.
    if (shownOnScreen()) {
        const auto [width, height] = pendingSize();
        setRect({rect_.left, rect_.top, width, height});
        return;
    }
    sizePending_ = true;
}

const TwipRect& Control::settledRect() const {
    if (sizePending_) {
        std::tie(rect_.width, rect_.height) = pendingSize();
        sizePending_ = false;
    }
    return rect_;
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
    const TwipRect& rect = settledRect();
    const int w = static_cast<int>(std::floor(rect.width / runtime_.twipsPerPixelX() + 0.5));
    const int h = static_cast<int>(std::floor(rect.height / runtime_.twipsPerPixelY() + 0.5));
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
    pictureView_.reset();
    damage();
}

void PictureBox::ensureImage() {
    const auto r = screenRect();
    const int w = std::max(1, r.width), h = std::max(1, r.height);
    if (image_ && w <= imageWidth_ && h <= imageHeight_) return;
    // The persistent image only ever grows, keeping what was drawn, as a
    // window's backing image does when the window is enlarged.
    const int nw = std::max(w, imageWidth_), nh = std::max(h, imageHeight_);
    auto grown = std::make_unique<Layer>(nw, nh);
    if (image_) Canvas(*grown).drawLayer(*image_, 0, 0);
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

void PictureBox::markDrawn(double x0, double y0, double x1, double y1, double margin) {
    const int left = static_cast<int>(std::floor(std::min(x0, x1) - margin));
    const int top = static_cast<int>(std::floor(std::min(y0, y1) - margin));
    const int right = static_cast<int>(std::ceil(std::max(x0, x1) + margin));
    const int bottom = static_cast<int>(std::ceil(std::max(y0, y1) + margin));
    const platform::PixelRect r{left, top, right - left, bottom - top};
    if (blank_) {
        drawn_ = r;
    } else {
        const int l = std::min(drawn_.x, r.x), t = std::min(drawn_.y, r.y);
        drawn_ = {l, t, std::max(drawn_.x + drawn_.width, r.x + r.width) - l,
                  std::max(drawn_.y + drawn_.height, r.y + r.height) - t};
    }
    blank_ = false;
}

void PictureBox::cls() {
    // The image is kept and only what was drawn is cleared: a new
    // full-screen image for every scene would be megabytes of fresh pages,
    // each faulted in as a text lands on it and unmapped again at the next
    // scene.
    if (image_ && !blank_) {
        Canvas canvas(*image_);
        canvas.clip(drawn_);
        canvas.clear();
    }
    blank_ = true;
    drawn_ = {};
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
        Canvas canvas(*image_);
        const double x = pxX(currentX_), y = pxY(currentY_);
        runtime_.text().draw(canvas, font_, utf8, x, y, foreColor_);
        damagePixels(x, y, x + extent.width, y + extent.height);
        // A glyph's ink may reach beyond the line's box (overhangs, bold).
        markDrawn(x, y, x + extent.width, y + extent.height, extent.height + 2);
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
    Canvas canvas(*image_);
    const Colour c = colour.value_or(foreColor_);
    if (kind == LineKind::FilledBox) {
        // The box covers whole pixels from the first corner up to, not
        // including, the second, so drawing it again with the same corners in
        // another colour replaces exactly the same pixels.
        const double px1 = std::floor(pxX(std::min(x1, x2)) + 0.5), px2 = std::floor(pxX(std::max(x1, x2)) + 0.5);
        const double py1 = std::floor(pxY(std::min(y1, y2)) + 0.5), py2 = std::floor(pxY(std::max(y1, y2)) + 0.5);
        canvas.fillBox(px1, py1, px2 - px1, py2 - py1, c);
        damagePixels(px1, py1, px2, py2);
        markDrawn(px1, py1, px2, py2, 1);
    } else {
        // Pixel (x, y) is the square from x to x + 1; a line joins centres.
        const double ax = pxX(x1) + 0.5, ay = pxY(y1) + 0.5, bx = pxX(x2) + 0.5, by = pxY(y2) + 0.5;
        canvas.line(ax, ay, bx, by, drawWidth_, c);
        const double pad = drawWidth_;
        damagePixels(std::min(ax, bx) - pad, std::min(ay, by) - pad, std::max(ax, bx) + pad, std::max(ay, by) + pad);
        markDrawn(ax, ay, bx, by, pad + 1);
    }
    currentX_ = x2;
    currentY_ = y2;
}

void PictureBox::compose(Canvas& canvas) {
    const auto r = screenRect();
    canvas.save();
    canvas.clip(r);
    canvas.paint(backColor_);
    if (picture_ && !picture_->empty()) canvas.drawPicture(*picture_, pictureView_, r.x, r.y);
    if (image_ && !blank_) canvas.drawLayer(*image_, r.x, r.y);
    if (border_) canvas.outline(r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1, 1, 0x000000);
    canvas.restore();
}

std::optional<Colour> PictureBox::plainColour() const {
    if ((picture_ && !picture_->empty()) || (image_ && !blank_) || border_) return std::nullopt;
    return backColor_;
}

platform::Image PictureBox::renderedImage() const {
    const auto r = screenRect();
    const int w = std::max(1, r.width), h = std::max(1, r.height);
    platform::Image out{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    {
        Canvas canvas(out);
        canvas.paint(backColor_);
        PictureView view;
        if (picture_ && !picture_->empty()) canvas.drawPicture(*picture_, view, 0, 0);
        if (image_ && !blank_) canvas.drawLayer(*image_, 0, 0);
        canvas.flush();
    }
    // The byte above the colour is unused; whatever the drawing left there goes.
    for (auto& p : out.pixels) p &= 0xFFFFFFu;
    return out;
}

// ---- Form -----------------------------------------------------------------

Form::Form(Runtime& runtime, std::string name) : PictureBox(runtime, std::move(name), nullptr, Kind::Form) {
    setBackColor(0);
}

void Form::compose(Canvas& canvas) {
    // The form shows its persistent image: the desktop snapshot.
    const auto r = screenRect();
    canvas.save();
    canvas.clip(r);
    canvas.paint(backColor());
    if (persistentImage && !persistentImage->empty()) canvas.drawPicture(*persistentImage, imageView_, r.x, r.y);
    canvas.restore();
}

std::optional<Colour> Form::plainColour() const {
    if (persistentImage && !persistentImage->empty()) return std::nullopt;
    return backColor();
}

// ---- Label ----------------------------------------------------------------

namespace {
constexpr long long kLargestCachedPixels = 1 << 19;
}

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
    lookValid_ = false;
    lookChanged();
    sizeLater();
}

std::pair<double, double> Label::pendingSize() const {
    // One line in the current font; the left and top edges stay.
    const TextExtent e = runtime_.text().measure(font_, utf8_);
    return {e.width * runtime_.twipsPerPixelX(), e.height * runtime_.twipsPerPixelY()};
}

void Label::renderLook(int width, int height) {
    if (look_ && look_->width() >= width && look_->height() >= height) {
        Canvas canvas(*look_);
        canvas.clear();
        // Only the label's box: what lies beyond it is never shown.
        canvas.clip({0, 0, width, height});
        runtime_.text().draw(canvas, font_, utf8_, 0, 0, foreColor_);
    } else {
        look_ = std::make_unique<Layer>(width, height);
        Canvas canvas(*look_);
        runtime_.text().draw(canvas, font_, utf8_, 0, 0, foreColor_);
    }
    lookValid_ = true;
    lookColour_ = foreColor_;
    lookChanged();
}

void Label::lookChanged() {
    lookComposed_ = false;
    flatUnder_.reset();
    flat_ = platform::Image{};
}

std::optional<Colour> Label::plainColourUnder(const platform::PixelRect& box) const {
    const Control* c = container();
    if (!c || (c->kind() != Kind::PictureBox && c->kind() != Kind::Form)) return std::nullopt;
    // Labels and shapes created before this one lie under it.
    for (const Control* sibling : c->children()) {
        if (sibling == this) break;
        if (sibling->kind() == Kind::PictureBox || !sibling->visible()) continue;
        const auto s = sibling->screenRect();
        if (s.x < box.x + box.width && box.x < s.x + s.width && s.y < box.y + box.height && box.y < s.y + s.height)
            return std::nullopt;
    }
    return static_cast<const PictureBox*>(c)->plainColour();
}

bool Label::opaque() const {
    // Drawn from its look laid over the colour under it (a flat copy, or
    // through the coverage table), it paints its whole box.
    if (utf8_.empty() || !lookValid_) return false;
    const auto r = screenRect();
    if (static_cast<long long>(r.width) * r.height > kLargestCachedPixels) return false;
    const platform::PixelRect box{r.x, r.y, std::max(1, r.width), std::max(1, r.height)};
    const auto under = plainColourUnder(box);
    if (!under) return false;
    if (lookColour_ != foreColor_) return runtime_.text().recolourable(font_);
    return flatUnder_ == under && flat_.width == box.width && flat_.height == box.height;
}

void Label::composeCoverage(Canvas& canvas, const platform::PixelRect& box, Colour under) {
    if (!coverageFor_ || coverageFor_->first != foreColor_ || coverageFor_->second != under) {
        coverage_ = Layer::coverageTable(foreColor_, under);
        coverageFor_ = std::make_pair(foreColor_, under);
    }
    canvas.save();
    canvas.clip(box);
    canvas.drawCoverage(*look_, box.x, box.y, coverage_);
    canvas.restore();
}

bool Label::composeFlat(Canvas& canvas, const platform::PixelRect& box, Colour under) {
    if (flatUnder_ != under || flat_.width != box.width || flat_.height != box.height) {
        if (!lookComposed_) return false;
        // Laid over the colour exactly as the frame has it, so the copy has
        // the very pixels the blend would give.
        flat_ = platform::Image{box.width, box.height,
                                std::vector<std::uint32_t>(static_cast<std::size_t>(box.width) * box.height)};
        Canvas flat(flat_);
        flat.paint(under);
        flat.drawLayer(*look_, 0, 0);
        flat.flush();
        flatUnder_ = under;
    }
    canvas.save();
    canvas.clip(box);
    canvas.drawPicture(flat_, flatView_, box.x, box.y);
    canvas.restore();
    return true;
}

void Label::compose(Canvas& canvas) {
    // Transparent: only the characters are drawn.
    if (utf8_.empty()) return;
    const auto r = screenRect();
    // A label that moves is drawn from an image of itself; a huge one (the
    // shrinking aphorism starts far wider than the screen) is drawn directly,
    // clipped, rather than kept as megabytes of mostly invisible pixels.
    if (static_cast<long long>(r.width) * r.height > kLargestCachedPixels) {
        look_.reset();
        lookValid_ = false;
        runtime_.text().draw(canvas, font_, utf8_, r.x, r.y, foreColor_);
        return;
    }
    const int w = std::max(1, r.width), h = std::max(1, r.height);
    const platform::PixelRect box{r.x, r.y, w, h};
    const auto under = plainColourUnder(box);
    if (!lookValid_) {
        renderLook(w, h);
    } else if (lookColour_ != foreColor_) {
        if (runtime_.text().recolourable(font_)) {
            // Over a plain colour only the coverage counts: one pass through
            // a table, and the look keeps its colour until a blend needs it.
            if (under) {
                composeCoverage(canvas, box, *under);
                return;
            }
            look_->recolour(w, h, foreColor_);
            lookColour_ = foreColor_;
            lookChanged();
        } else {
            renderLook(w, h);
        }
    }
    if (under && composeFlat(canvas, box, *under)) return;
    // A layer kept from a larger caption holds nothing beyond this one's box.
    canvas.save();
    canvas.clip(box);
    canvas.drawLayer(*look_, r.x, r.y);
    canvas.restore();
    lookComposed_ = true;
}

// ---- Shape ----------------------------------------------------------------

Shape::Shape(Runtime& runtime, std::string name, Control* container)
    : Control(runtime, Kind::Shape, std::move(name), container) {}

void Shape::compose(Canvas& canvas) {
    // An outline only, drawn inside the shape's rectangle, never filled, so
    // what it encloses stays readable.
    const auto r = screenRect();
    const double inset = borderWidth / 2.0;
    canvas.outline(r.x + inset, r.y + inset, r.width - borderWidth, r.height - borderWidth, borderWidth, borderColor);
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
