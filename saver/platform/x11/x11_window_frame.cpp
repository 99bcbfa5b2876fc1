#include "platform/x11/x11_window_frame.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "platform/commit_pages.h"
#include "platform/display.h"
#include "platform/x11/x11_errors.h"

namespace sszek::platform::x11 {
namespace {

// Below this a rectangle's pixels cost less to send than looking at them.
constexpr long long kWorthAFill = 64 * 64;

FrameBuffer bufferOf(std::vector<std::uint32_t>& pixels, PixelSize size) {
    return FrameBuffer{reinterpret_cast<std::uint8_t*>(pixels.data()), size.width, size.height, size.width * 4};
}

PixelRect clipped(PixelRect r, PixelSize size) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.width, size.width), y1 = std::min(r.y + r.height, size.height);
    if (x1 <= x0 || y1 <= y0) return PixelRect{};
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

WindowFrame::WindowFrame(Display* display, unsigned long window, std::optional<PixelSize> logicalSize,
                         PixelSize lastSeen)
    : display_(display), window_(window), logicalSize_(logicalSize), lastSeen_(lastSeen), gc_(display, window) {
    acquire();
}

void WindowFrame::acquire() {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window_, &attributes)) {
        // Only a host's window can go away under us (BadWindow is ours to
        // catch only there); the host means "stop", which the input says next.
        if (!foreignWindowGone())
            throw PlatformError("sszek: cannot look at the window sszek draws into; start sszek again");
        windowWentAway();
        return;
    }
    // The old image first: two of the screen's size at once would only add
    // to the peak.
    image_.reset();
    image_ = WindowImage::create(display_, window_, gc_.get(), attributes);
    if (!image_)
        throw PlatformError(
            "sszek: cannot get the window's pixels from the X server; check that the display "
            "shows true colour and has memory to spare");
    if (!fill_) fill_ = std::make_unique<SolidFill>(display_, window_, gc_.get());
    const PixelSize window = image_->size();
    lastSeen_ = window;
    committed_ = false;
    if (logicalSize_) {
        scaler_.emplace(*logicalSize_, window);
        if (shadow_.size() != static_cast<std::size_t>(logicalSize_->width) * logicalSize_->height)
            shadow_.assign(static_cast<std::size_t>(logicalSize_->width) * logicalSize_->height, 0);
        frame_ = bufferOf(shadow_, *logicalSize_);
        if (image_->direct())
            scaled_.clear();
        else
            scaled_.assign(static_cast<std::size_t>(window.width) * window.height, 0);
        direct_ = false;
        return;
    }
    direct_ = image_->direct();
    if (direct_) {
        shadow_.clear();
        shadow_.shrink_to_fit();
        frame_ = image_->pixels();
    } else {
        shadow_.assign(static_cast<std::size_t>(window.width) * window.height, 0);
        frame_ = bufferOf(shadow_, window);
    }
}

void WindowFrame::windowWentAway() {
    gone_ = true;
    // The frame stays what it was, to compose into until the show ends.
    if (image_) return;
    const PixelSize size =
        logicalSize_.value_or(PixelSize{std::max(1, lastSeen_.width), std::max(1, lastSeen_.height)});
    shadow_.assign(static_cast<std::size_t>(size.width) * size.height, 0);
    frame_ = bufferOf(shadow_, size);
    direct_ = false;
}

const FrameBuffer& WindowFrame::buffer() {
    composed_ = true;
    if (direct_) {
        // The server may still be reading the last frame from these pixels.
        image_->awaitRead();
        if (!committed_) {
            commitPages(frame_.pixels, static_cast<std::size_t>(frame_.stride) * frame_.height);
            committed_ = true;
        }
    }
    return frame_;
}

bool WindowFrame::refresh(PixelSize window) {
    if (gone_ || window == image_->size()) return false;
    const PixelSize before = size();
    acquire();
    return size() != before;
}

void WindowFrame::present(std::span<const PixelRect> damage, bool onScreen) {
    // Before the window is mapped there is nothing to send to; the frame is
    // kept, and goes whole when it shows.
    if (!onScreen || gone_) return;
    std::vector<PixelRect> rects;
    rects.reserve(damage.size());
    for (const PixelRect& r : damage)
        if (PixelRect c = clipped(r, size()); !c.empty()) rects.push_back(c);
    if (rects.empty()) return;
    // A preview's whole window is only sent with its bars, by presentAll().
    if (!scaler_ && rects.size() == 1 && rects[0] == PixelRect{0, 0, frame_.width, frame_.height})
        wholeSentAt_ = NextRequest(display_);
    if (scaler_) {
        presentScaled(rects);
        return;
    }
    send(std::move(rects));
}

void WindowFrame::send(std::vector<PixelRect> rects) {
    // The whole first frame, a cleared surface: a few bytes instead of the
    // pixels. The damaged rectangles never overlap, so the order of fills
    // and puts does not matter.
    std::erase_if(rects, [&](const PixelRect& r) {
        std::uint32_t rgb = 0;
        if (static_cast<long long>(r.width) * r.height < kWorthAFill || !uniformColour(frame_, r, &rgb)) return false;
        fill_->fill(r, image_->format().pixel(rgb));
        return true;
    });
    if (!rects.empty()) image_->put(frame_, rects);
    flush();
}

void WindowFrame::flush() {
    XFlush(display_);
    flushedAt_ = std::make_pair(NextRequest(display_), LastKnownRequestProcessed(display_));
}

void WindowFrame::presentScaled(std::span<const PixelRect> rects) {
    const PixelSize window = image_->size();
    const FrameBuffer target = image_->direct() ? image_->pixels() : bufferOf(scaled_, window);
    std::vector<PixelRect> areas;
    areas.reserve(rects.size());
    for (const PixelRect& r : rects) {
        const PixelRect area = scaler_->windowAreaOf(r);
        if (area.empty()) continue;
        scaler_->scale(frame_, target, area);
        areas.push_back(area);
    }
    // Parts of neighbouring damage may overlap once widened for the filter;
    // each is sent whole all the same, from the one scaled picture.
    if (!areas.empty()) image_->put(target, areas);
    flush();
}

void WindowFrame::presentAll(bool onScreen) {
    if (!onScreen || gone_) return;
    if (scaler_) {
        wholeSentAt_ = NextRequest(display_);
        // The bars around a preview whose shape is not the window's.
        const PixelSize window = image_->size();
        const PixelRect v = scaler_->viewport();
        const PixelRect bars[] = {{0, 0, window.width, v.y},
                                  {0, v.y + v.height, window.width, window.height - v.y - v.height},
                                  {0, v.y, v.x, v.height},
                                  {v.x + v.width, v.y, window.width - v.x - v.width, v.height}};
        for (const PixelRect& bar : bars)
            if (!bar.empty()) fill_->fill(bar, image_->format().pixel(0));
    }
    const PixelRect all{0, 0, frame_.width, frame_.height};
    present(std::span<const PixelRect>(&all, 1), true);
}

void WindowFrame::repaint(PixelRect area) {
    if (gone_) return;
    if (scaler_) {
        presentAll(true);
        return;
    }
    present(std::span<const PixelRect>(&area, 1), true);
}

std::pair<int, int> WindowFrame::fromWindow(int x, int y) const {
    if (!scaler_) return {x, y};
    return scaler_->toFrame(x, y);
}

}  // namespace sszek::platform::x11
