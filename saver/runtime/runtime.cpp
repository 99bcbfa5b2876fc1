#include "runtime/runtime.h"

#include "runtime/event_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sszek::runtime {
namespace {

bool intersects(const platform::PixelRect& a, const platform::PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

platform::PixelRect unite(const platform::PixelRect& a, const platform::PixelRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

platform::PixelRect intersection(const platform::PixelRect& a, const platform::PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool covers(const platform::PixelRect& outer, const platform::PixelRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// An opaque control that is shown and covers all of `area`.
bool hides(const Control* c, const platform::PixelRect& area) {
    return c->visible() && c->opaque() && covers(c->screenRect(), area);
}

platform::PixelRect clipTo(const platform::PixelRect& r, platform::PixelSize size) {
    const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
    const int x1 = std::min(size.width, r.x + r.width), y1 = std::min(size.height, r.y + r.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Graphical controls (labels, shapes) lie below the windowed ones (picture
// boxes) of the same container; within each group, the later one is on top.
int stackingGroup(const Control* c) {
    return c->kind() == Control::Kind::PictureBox || c->kind() == Control::Kind::Form ? 1 : 0;
}

std::vector<Control*> inStackingOrder(const std::vector<Control*>& children) {
    // Composed on every frame: one allocation, no sort.
    std::vector<Control*> ordered;
    ordered.reserve(children.size());
    for (int group : {0, 1})
        for (Control* c : children)
            if (stackingGroup(c) == group) ordered.push_back(c);
    return ordered;
}

}  // namespace

Runtime::Runtime(platform::Platform& platform, Clock& clock)
    : platform_(platform),
      clock_(clock),
      screen_(platform.screen()),
      text_(std::make_unique<TextEngine>(1440.0 / screen_.twipsPerPixelY)) {
    randomizeFromClock();
}

Runtime::~Runtime() = default;

void Runtime::randomizeFromClock() {
    const auto t = std::chrono::system_clock::now().time_since_epoch();
    random_.seed_with(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t).count()));
}

std::int16_t Runtime::showCursor(bool show) {
    pointerCount_ = static_cast<std::int16_t>(pointerCount_ + (show ? 1 : -1));
    platform_.setPointerVisible(pointerCount_ >= 0);
    return pointerCount_;
}

void Runtime::setPointerCount(std::int16_t count) {
    pointerCount_ = count;
    platform_.setPointerVisible(pointerCount_ >= 0);
}

void Runtime::end(int status) {
    ended_ = true;
    exitStatus_ = status;
    throw ProgramEnd{status};
}

void Runtime::attach(Control* control) { controls_.push_back(control); }
void Runtime::detach(Control* control) {
    std::erase(controls_, control);
    if (form_ == control) form_ = nullptr;
    if (focus_ == control) focus_ = nullptr;
}
void Runtime::attach(Timer* timer) { timers_.push_back(timer); }
void Runtime::detach(Timer* timer) { std::erase(timers_, timer); }

void Runtime::addDamage(platform::PixelRect rect) {
    rect = clipTo(rect, screen_.size);
    if (rect.empty()) return;
    for (auto& d : damage_) {
        if (intersects(d, rect)) {
            d = unite(d, rect);
            return;
        }
    }
    damage_.push_back(rect);
    if (damage_.size() > 16) {
        platform::PixelRect all = damage_.front();
        for (const auto& d : damage_) all = unite(all, d);
        damage_.assign(1, all);
    }
}

void Runtime::damageAll() { damage_.assign(1, platform::PixelRect{0, 0, screen_.size.width, screen_.size.height}); }

void Runtime::composeTree(Canvas& canvas, Control* control, const platform::PixelRect& area) {
    if (!control->visible()) return;
    // A control draws nothing outside its own box, nor do its children: only
    // the box is composed again when it hides, moves or changes size.
    const auto r = control->screenRect();
    const auto inside = intersection(area, r);
    if (inside.empty()) return;
    canvas.save();
    canvas.clip(r);
    // What the topmost opaque child covers entirely (the full-screen surface
    // over the form) is never seen: neither this control nor the children
    // below that one are drawn.
    const std::vector<Control*> children = inStackingOrder(control->children());
    std::size_t first = children.size();
    while (first > 0 && !hides(children[first - 1], inside)) --first;
    if (first == 0)
        composeAround(canvas, *control, inside, children);
    else
        --first;
    for (std::size_t i = first; i < children.size(); ++i) composeTree(canvas, children[i], inside);
    canvas.restore();
}

void Runtime::composeAround(Canvas& canvas, Control& control, const platform::PixelRect& area,
                            const std::vector<Control*>& children) {
    // A plain control is one fill; what an opaque child paints over anyway
    // (the scrolling aphorism's box) is left out of it.
    const auto* box = control.kind() == Control::Kind::Label || control.kind() == Control::Kind::Shape
                          ? nullptr
                          : static_cast<const PictureBox*>(&control);
    const Control* cover = nullptr;
    if (box && box->plainColour())
        for (const Control* c : children)
            if (c->visible() && c->opaque() && intersects(c->screenRect(), area)) {
                cover = c;
                break;
            }
    if (!cover) {
        control.compose(canvas);
        return;
    }
    const auto c = intersection(cover->screenRect(), area);
    const int right = area.x + area.width, bottom = area.y + area.height;
    const platform::PixelRect around[] = {
        {area.x, area.y, area.width, c.y - area.y},
        {area.x, c.y + c.height, area.width, bottom - (c.y + c.height)},
        {area.x, c.y, c.x - area.x, c.height},
        {c.x + c.width, c.y, right - (c.x + c.width), c.height},
    };
    for (const auto& part : around) {
        if (part.width <= 0 || part.height <= 0) continue;
        canvas.save();
        canvas.clip(part);
        control.compose(canvas);
        canvas.restore();
    }
}

bool Runtime::present() {
    // Before the frame's pixels are committed, so the start-up's pictures
    // and the frame are never all in memory at once.
    std::vector<std::function<void()>> finishers;
    finishers.swap(finishers_);
    for (auto& finish : finishers) finish();
    if (damage_.empty() || !form_) return false;
    // Whatever is composed under the overlay has covered it: draw it again whole.
    const platform::PixelRect overlayBounds = overlay_ ? overlay_->bounds() : platform::PixelRect{};
    bool overlayDamaged = false;
    for (const auto& d : damage_)
        overlayDamaged = overlayDamaged || (!overlayBounds.empty() && intersects(d, overlayBounds));
    if (overlayDamaged) damage_.push_back(clipTo(overlayBounds, screen_.size));
    // Merging overlaps can create new overlaps; settle them before composing.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < damage_.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < damage_.size() && !merged; ++j)
                if (intersects(damage_[i], damage_[j])) {
                    damage_[i] = unite(damage_[i], damage_[j]);
                    damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    platform::FrameBuffer frame = platform_.frameBuffer();
    if (!frame.pixels) {
        damage_.clear();
        return false;
    }
    {
        Canvas& canvas = frameCanvas(frame);
        // Whatever a frame leaves set (a source, a clip) goes with it.
        canvas.save();
        for (const auto& d : damage_) {
            canvas.save();
            canvas.clip(d);
            // Beyond the form the frame is black.
            if (!hides(form_, d)) canvas.paint(0x000000);
            composeTree(canvas, form_, d);
            canvas.restore();
        }
        if (overlayDamaged) overlay_->draw(canvas);
        canvas.restore();
        canvas.flush();
    }
    presented_.swap(damage_);
    damage_.clear();
    platform_.present(presented_);
    if (overlay_) overlay_->framePresented();
    if (onFramePresented) onFramePresented(clock_.now(), frame);
    return true;
}

Canvas& Runtime::frameCanvas(const platform::FrameBuffer& frame) {
    // Making a drawing context on the pixels costs as much as composing a
    // small frame, so one serves every frame while the pixels stay put.
    const bool same = frameCanvas_ && frame.pixels == canvasFrame_.pixels && frame.width == canvasFrame_.width &&
                      frame.height == canvasFrame_.height && frame.stride == canvasFrame_.stride;
    if (!same) {
        frameCanvas_.reset();
        frameCanvas_ = std::make_unique<Canvas>(frame);
        canvasFrame_ = frame;
    }
    return *frameCanvas_;
}

Control* Runtime::hitTest(Control* control, int x, int y) {
    if (!control->visible()) return nullptr;
    const auto r = control->screenRect();
    if (x < r.x || y < r.y || x >= r.x + r.width || y >= r.y + r.height) return nullptr;
    auto ordered = inStackingOrder(control->children());
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        if (Control* hit = hitTest(*it, x, y)) return hit;
    return control->receivesMouse() ? control : nullptr;
}

void Runtime::dispatch(const platform::InputEvent& event) {
    using platform::InputKind;
    switch (event.kind) {
    case InputKind::MouseMove: {
        pointer_ = event;
        if (!form_) return;
        // Moves go to the control under the pointer; only the surface has a
        // handler, so moves over the figure or the label end nothing.
        Control* target = hitTest(form_, event.x, event.y);
        auto* box = target && (target->kind() == Control::Kind::PictureBox || target->kind() == Control::Kind::Form)
                        ? static_cast<PictureBox*>(target)
                        : nullptr;
        if (box && box->onMouseMove) {
            // Whole twips, so a position reported again compares equal to
            // the one recorded, whatever the display's twips per pixel.
            const float x = static_cast<float>(std::nearbyint((event.x - box->screenX()) * screen_.twipsPerPixelX));
            const float y = static_cast<float>(std::nearbyint((event.y - box->screenY()) * screen_.twipsPerPixelY));
            box->onMouseMove(0, 0, x, y);
        }
        break;
    }
    case InputKind::KeyDown:
        if (focus_ && focus_->onKeyDown) focus_->onKeyDown(0, 0);
        break;
    case InputKind::ButtonDown: break;  // no control handles buttons
    case InputKind::Close: {
        std::int16_t cancel = 0;
        if (form_ && form_->onUnload) form_->onUnload(cancel);
        if (cancel == 0) end(0);
        break;
    }
    case InputKind::Resized:
        screen_ = platform_.screen();
        if (onResized) onResized();
        damageAll();
        break;
    }
}

void Runtime::uncovered(platform::PixelRect area) {
    if (!pointer_) return;
    const int x = pointer_->x, y = pointer_->y;
    if (x < area.x || y < area.y || x >= area.x + area.width || y >= area.y + area.height) return;
    uncoveredMoves_.push_back(*pointer_);
}

void Runtime::deliverUncovered() {
    // Like the moves of the platform, delivered between handlers, never
    // inside the one that hid the control.
    while (!uncoveredMoves_.empty()) {
        const platform::InputEvent e = uncoveredMoves_.front();
        uncoveredMoves_.erase(uncoveredMoves_.begin());
        dispatch(e);
    }
}

void Runtime::drainInput() {
    deliverUncovered();
    while (auto event = platform_.waitInput(std::chrono::milliseconds(0))) dispatch(*event);
}

std::optional<Millis> Runtime::nextDue() const {
    std::optional<Millis> next;
    for (const Timer* t : timers_)
        if (t->enabled_ && !t->inHandler_ && t->interval_ > 0 && (!next || t->due_ < *next)) next = t->due_;
    return next;
}

void Runtime::fireDueTimers() {
    for (;;) {
        Timer* due = nullptr;
        const Millis now = clock_.now();
        for (Timer* t : timers_)
            if (t->enabled_ && !t->inHandler_ && t->interval_ > 0 && t->due_ <= now && (!due || t->due_ < due->due_))
                due = t;
        if (!due) return;
        const std::uint64_t generation = due->generation_;
        const Millis firedAt = due->due_;
        due->inHandler_ = true;
        struct Reset {
            Timer* t;
            ~Reset() { t->inHandler_ = false; }
        } reset{due};
        if (due->onTick) due->onTick();
        // A timer left running keeps its period; one switched off and on in
        // its handler was restarted there. Late ticks never pile up.
        if (due->enabled_ && due->generation_ == generation) {
            due->due_ = firedAt + due->interval_;
            if (due->due_ <= clock_.now()) due->due_ = clock_.now() + due->interval_;
        }
    }
}

void Runtime::yield() {
    drainInput();
    fireDueTimers();
    deliverUncovered();
    present();
}

// One show is a loop over one runtime, whose input goes straight to it.
int Runtime::run() {
    EventLoop loop(clock_, [this](std::optional<std::chrono::milliseconds> timeout) {
        if (auto event = platform_.waitInput(timeout)) dispatch(*event);
    });
    loop.setShows({this});
    return loop.run();
}

bool Runtime::runUntil(Millis t) {
    if (ended_) return false;
    EventLoop loop(clock_, [](std::optional<std::chrono::milliseconds>) {});
    loop.setShows({this});
    return loop.runUntil(t);
}

}  // namespace sszek::runtime
