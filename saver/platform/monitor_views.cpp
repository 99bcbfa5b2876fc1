/*
 * Splits one platform surface into a view for each monitor, so that a show can run on each as if
 * it had a display to itself. Drawing goes straight into the shared frame buffer at the monitor's
 * offset, and damage is shifted back to surface coordinates on its way out. Input is read from the
 * surface by whichever view is waiting and queued on the view it belongs to. The views also share
 * one desktop picture, one instance claim and one icon. A Resized event only sets a flag;
 * relayout() then matches the views to the new monitors.
 */
#include "platform/monitor_views.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace sszek::platform {
namespace {

bool contains(const PixelRect& r, int x, int y) {
    // The right and bottom edges are outside, so a point on the seam of two adjoining monitors
    // belongs to just one.
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// How far (x, y) lies outside `r`, squared; 0 inside.
long long distanceSquared(const PixelRect& r, int x, int y) {
    // Measured to the last pixel inside: for x from 0 to 99, a pointer at 105 is 6 away.
    const long long dx = x < r.x ? r.x - x : (x >= r.x + r.width ? x - (r.x + r.width - 1) : 0);
    const long long dy = y < r.y ? r.y - y : (y >= r.y + r.height ? y - (r.y + r.height - 1) : 0);
    return dx * dx + dy * dy;
}

// The parts of `whole` outside every rectangle in `taken`, as rectangles:
// cut band by band along the monitors' edges.
std::vector<PixelRect> uncoveredParts(const PixelRect& whole, const std::vector<PixelRect>& taken) {
    // Every top and bottom edge becomes a cut, so a monitor that touches a band fills its full
    // height. With a surface of 200x100 and monitors of 100x100 at (0,0) and 100x50 at (100,0),
    // the cuts are 0, 50 and 100; the first band is full and the second leaves {100, 50, 100, 50}.
    std::vector<int> ys{whole.y, whole.y + whole.height};
    for (const auto& t : taken) {
        ys.push_back(std::clamp(t.y, whole.y, whole.y + whole.height));
        ys.push_back(std::clamp(t.y + t.height, whole.y, whole.y + whole.height));
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<PixelRect> parts;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const int y0 = ys[i], y1 = ys[i + 1];
        std::vector<std::pair<int, int>> spans;
        for (const auto& t : taken)
            if (t.y < y1 && t.y + t.height > y0) spans.emplace_back(t.x, t.x + t.width);
        std::sort(spans.begin(), spans.end());
        int x = whole.x;
        for (const auto& [s0, s1] : spans) {
            if (s0 > x) parts.push_back({x, y0, std::min(s0, whole.x + whole.width) - x, y1 - y0});
            // The maximum keeps x from stepping back when a span ends inside an earlier one.
            x = std::max(x, s1);
        }
        if (x < whole.x + whole.width) parts.push_back({x, y0, whole.x + whole.width - x, y1 - y0});
    }
    std::erase_if(parts, [](const PixelRect& r) { return r.empty(); });
    return parts;
}

}  // namespace

// The result has the size of `rect` even where that reaches past the image; pixels with no source
// stay 0.
Image cropImage(const Image& image, const PixelRect& rect) {
    Image out{rect.width, rect.height,
              std::vector<std::uint32_t>(static_cast<std::size_t>(std::max(0, rect.width)) * std::max(0, rect.height))};
    for (int y = 0; y < rect.height; ++y) {
        const int sy = rect.y + y;
        if (sy < 0 || sy >= image.height) continue;
        const int x0 = std::max(0, rect.x), x1 = std::min(image.width, rect.x + rect.width);
        if (x1 <= x0) continue;
        // A rectangle that starts left of the image is filled from further in: with rect.x = -10,
        // x0 is 0 and the copy starts at column 10.
        std::memcpy(&out.pixels[static_cast<std::size_t>(y) * rect.width + (x0 - rect.x)],
                    &image.pixels[static_cast<std::size_t>(sy) * image.width + x0],
                    static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
    }
    return out;
}

// ---- the views

std::optional<Image> MonitorView::readDesktop() { return surface_.desktopFor(monitor_); }

Platform::DesktopReader MonitorView::keepDesktop() {
    // The first view to ask takes the surface's reader for all of them. The function returned here
    // captures this view, so it must not be called once the view is gone.
    if (!surface_.desktopReader_ && !surface_.desktop_) surface_.desktopReader_ = surface_.surface_.keepDesktop();
    return [this] { return surface_.desktopFor(monitor_); };
}

void MonitorView::setBackground(std::uint32_t rgb) { surface_.setBackground(rgb); }
void MonitorView::show() { surface_.show(); }

FrameBuffer MonitorView::frameBuffer() {
    surface_.paintUncovered();
    FrameBuffer whole = surface_.surface_.frameBuffer();
    if (!whole.pixels) return whole;
    const PixelRect& r = monitor_.rect;
    // The surface may have changed size before relayout() ran; a monitor that no longer fits gets
    // an empty buffer rather than pointers past the end.
    if (r.x + r.width > whole.width || r.y + r.height > whole.height) return {};
    // The stride stays that of the whole surface, so a row of the view is followed by other
    // monitors' pixels, not by its own next row.
    return {whole.pixels + static_cast<std::ptrdiff_t>(r.y) * whole.stride + static_cast<std::ptrdiff_t>(r.x) * 4,
            r.width, r.height, whole.stride};
}

void MonitorView::present(std::span<const PixelRect> damage) {
    std::vector<PixelRect> moved(damage.begin(), damage.end());
    for (auto& d : moved) {
        d.x += monitor_.rect.x;
        d.y += monitor_.rect.y;
    }
    surface_.surface_.present(moved);
}

std::optional<InputEvent> MonitorView::waitInput(std::optional<std::chrono::milliseconds> timeout) {
    return surface_.next(*this, timeout);
}

void MonitorView::setPointerVisible(bool visible) { surface_.surface_.setPointerVisible(visible); }

bool MonitorView::claimSingleInstance() {
    // The surface is asked once, and each view gets the same answer.
    if (!surface_.claimed_) surface_.claimed_ = surface_.surface_.claimSingleInstance();
    return *surface_.claimed_;
}

void MonitorView::setIcon(const Image& icon, std::optional<std::uint32_t> transparent) {
    if (surface_.iconSet_) return;
    surface_.iconSet_ = true;
    surface_.surface_.setIcon(icon, transparent);
}

// ---- the surface

void SharedSurface::setBackground(std::uint32_t rgb) {
    background_ = rgb & 0xFFFFFFu;
    // Once shown, only the remembered colour changes; paintUncovered() uses it the next time it
    // paints.
    if (!shown_) surface_.setBackground(rgb);
}

void SharedSurface::show() {
    if (shown_) return;
    shown_ = true;
    surface_.show();
}

SharedSurface::SharedSurface(Platform& surface) : surface_(surface) {
    for (const Monitor& m : surface_.monitors()) views_.push_back(std::make_unique<MonitorView>(*this, m));
}

// desktop_ has two levels: unset means not read yet, while set but empty means that there is no
// picture to give, or no longer one. The second state keeps the surface from being read again.
std::optional<Image> SharedSurface::desktopFor(const Monitor& m) {
    if (views_.size() == 1 && m.rect.x == 0 && m.rect.y == 0) {
        // One monitor at the corner: the desktop as it is, with no copy.
        if (desktopReader_) {
            // Moved out before the call, so the reader runs only once.
            auto reader = std::move(*desktopReader_);
            desktopReader_.reset();
            auto desktop = reader();
            if (desktop && (desktop->width != m.rect.width || desktop->height != m.rect.height))
                return cropImage(*desktop, m.rect);
            return desktop;
        }
        if (!desktop_) return surface_.readDesktop();
    }
    if (!desktop_) {
        if (desktopReader_) {
            desktop_ = (*desktopReader_)();
            desktopReader_.reset();
        } else {
            desktop_ = surface_.readDesktop();
        }
    }
    std::optional<Image> part;
    if (*desktop_) part = cropImage(**desktop_, m.rect);
    // Each view takes its part once; then the whole is not needed again.
    if (++desktopTaken_ >= views_.size()) desktop_ = std::optional<Image>();
    return part;
}

void SharedSurface::paintUncovered() {
    if (uncoveredPainted_) return;
    // Once per layout: no view draws on these parts, so they keep their colour until relayout()
    // clears the flag.
    uncoveredPainted_ = true;
    FrameBuffer whole = surface_.frameBuffer();
    if (!whole.pixels) return;
    std::vector<PixelRect> taken;
    for (const auto& v : views_) taken.push_back(v->monitor_.rect);
    const std::vector<PixelRect> parts = uncoveredParts({0, 0, whole.width, whole.height}, taken);
    if (parts.empty()) return;
    for (const auto& p : parts)
        for (int y = p.y; y < p.y + p.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(whole.pixels + static_cast<std::ptrdiff_t>(y) * whole.stride);
            std::fill(row + p.x, row + p.x + p.width, background_);
        }
    surface_.present(parts);
}

// Null only when there are no views, which route() rules out first. Of equally near monitors the
// earlier in the list wins.
MonitorView* SharedSurface::monitorAt(int x, int y) {
    MonitorView* nearest = nullptr;
    long long best = LLONG_MAX;
    for (const auto& v : views_) {
        if (contains(v->monitor_.rect, x, y)) return v.get();
        // A pointer where no monitor shows belongs to the nearest one.
        const long long d = distanceSquared(v->monitor_.rect, x, y);
        if (d < best) {
            best = d;
            nearest = v.get();
        }
    }
    return nearest;
}

void SharedSurface::route(const InputEvent& event, MonitorView* asking) {
    if (views_.empty()) return;
    switch (event.kind) {
    case InputKind::Resized: layoutChanged_ = true; return;
    case InputKind::MouseMove:
    case InputKind::ButtonDown: {
        MonitorView* v = monitorAt(event.x, event.y);
        // Coordinates become the view's own: 2000 on a monitor that starts at 1920 becomes 80. For
        // a pointer outside every monitor they can be negative or past the view's size.
        v->pending_.push_back({event.kind, event.x - v->monitor_.rect.x, event.y - v->monitor_.rect.y});
        return;
    }
    case InputKind::KeyDown:
    // Keys and Close have no position, so they go to the view that is waiting, or to the first
    // when none is.
    case InputKind::Close: (asking ? asking : views_.front().get())->pending_.push_back(event); return;
    }
}

// Only the first wait may use the full timeout. If it brings an event for another monitor, that is
// queued there and the loop drains what is ready, so nullopt can come before the timeout is up.
std::optional<InputEvent> SharedSurface::next(MonitorView& asking, std::optional<std::chrono::milliseconds> timeout) {
    for (;;) {
        if (!asking.pending_.empty()) {
            InputEvent e = asking.pending_.front();
            asking.pending_.pop_front();
            return e;
        }
        auto event = surface_.waitInput(timeout);
        if (!event) return std::nullopt;
        route(*event, &asking);
        // Whatever else is pending is taken without waiting again.
        timeout = std::chrono::milliseconds(0);
    }
}

void SharedSurface::waitAndRoute(std::optional<std::chrono::milliseconds> timeout) {
    // One event: the shows take whatever else is pending themselves, and a
    // surface that keeps asking to close (its window gone) cannot hold us here.
    if (auto event = surface_.waitInput(timeout)) route(*event, nullptr);
}

// Views whose monitor is unchanged live on, and pointers to them stay valid, as only their owning
// pointers move. `retire` gets each view that goes while it still exists; it is destroyed when
// views_ is replaced, so no pointer to it may be kept.
SharedSurface::Relayout SharedSurface::relayout(const std::function<void(MonitorView&)>& retire) {
    layoutChanged_ = false;
    const std::vector<Monitor> now = surface_.monitors();
    Relayout result;
    if (views_.size() == 1 && now.size() == 1) {
        // One surface that changed size (a host's window, a screen's mode):
        // the same show, told so, as it would be by the surface itself.
        MonitorView& v = *views_.front();
        if (v.monitor_ != now.front()) {
            v.monitor_ = now.front();
            // In front of the queue, so the show learns of the change before it handles older
            // input. The zeros carry no size; the new one is in frameBuffer().
            v.pending_.push_front({InputKind::Resized, 0, 0});
        }
        uncoveredPainted_ = false;
        result.kept.push_back(&v);
        return result;
    }
    std::vector<std::unique_ptr<MonitorView>> views;
    for (auto& v : views_) {
        // Matched by equality, so a monitor whose entry changed at all is retired here and added
        // as new below.
        if (std::find(now.begin(), now.end(), v->monitor_) != now.end()) {
            result.kept.push_back(v.get());
            views.push_back(std::move(v));
        } else {
            retire(*v);
        }
    }
    for (const Monitor& m : now) {
        const bool have = std::any_of(views.begin(), views.end(), [&](const auto& v) { return v->monitor_ == m; });
        if (have) continue;
        views.push_back(std::make_unique<MonitorView>(*this, m));
        result.added.push_back(views.back().get());
    }
    // Kept views come first and new ones after, so the first kept view receives keys that
    // waitAndRoute() reads.
    views_ = std::move(views);
    // The desktop behind the show cannot be read again while it covers it.
    desktop_ = std::optional<Image>();
    desktopReader_.reset();
    uncoveredPainted_ = false;
    return result;
}

}  // namespace sszek::platform
