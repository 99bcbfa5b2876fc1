/*
 * Runs the saver on a Wayland compositor, with one pixel frame shared by all surfaces: one surface
 * per output in full screen, otherwise a single window or dialog. The constructor makes the
 * surfaces and waits for their configuration, and layOut gives each a rectangle in the frame.
 * After that waitInput drives everything: it settles what the callbacks noted, hands out a queued
 * event, or else reads from the compositor and looks again. Callbacks only set flags and queue
 * input, so surfaces are made and destroyed in settle, outside dispatch. A new layout replaces the
 * pixels, which the runtime learns from a Resized event.
 */
#include "platform/wayland/wayland_platform.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <set>
#include <vector>

#include "platform/end_signals.h"
#include "platform/input_wait.h"
#include "platform/instance_lock.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_input.h"
#include "platform/wayland/wayland_screencopy.h"
#include "platform/wayland/wayland_surface.h"

namespace sszek::platform::wayland {
namespace {

// How long the compositor may take to configure the first surfaces.
constexpr int kMostStartRoundTrips = 50;

class WaylandPlatform final : public Platform {
public:
    explicit WaylandPlatform(const DisplayOptions& options);
    ~WaylandPlatform() override;

    ScreenInfo screen() const override;
    std::vector<Monitor> monitors() const override;
    std::optional<Image> readDesktop() override;
    void setBackground(std::uint32_t rgb) override;
    void show() override;
    // The pointer in it is good only until the next layOut that changes something, so the caller
    // must ask again after a Resized event.
    FrameBuffer frameBuffer() override { return frame_; }
    void present(std::span<const PixelRect> damage) override;
    std::optional<InputEvent> waitInput(std::optional<std::chrono::milliseconds> timeout) override;
    void setPointerVisible(bool visible) override { input_->setPointerHidden(!visible); }
    bool claimSingleInstance() override;
    // No protocol of this compositor generation carries a window's icon.
    void setIcon(const Image&, std::optional<std::uint32_t>) override {}

private:
    bool fullScreen() const { return options_.mode == DisplayMode::FullScreen; }
    Surface* find(wl_surface* surface) const;
    // Gives every output a surface and drops those whose output went; true
    // when one was dropped.
    bool followOutputs();
    // Lays the surfaces side by side in the frame; true when that changed.
    bool layOut();
    void settle();
    void queueResized();
    void readAndDispatch(std::optional<WaitClock::time_point> deadline);

    DisplayOptions options_;
    // Declared before the queue, the surfaces and the input, so it is destroyed after them. That
    // order is all there is when the constructor throws, since the destructor's body does not run
    // then.
    Connection connection_;
    std::deque<InputEvent> queue_;
    std::vector<std::unique_ptr<Surface>> surfaces_;  // as laid out, left to right
    // Goes by the same index as surfaces_. The two can differ in length until layOut has run,
    // which is why the loops over them check both sizes.
    std::vector<PixelRect> rects_;                    // each surface's in the frame
    std::vector<std::uint32_t> pixels_;
    // Points into pixels_; the two are replaced together in layOut.
    FrameBuffer frame_;
    std::unique_ptr<SeatInput> input_;
    std::optional<InstanceLock> lock_;
    std::uint32_t background_ = 0;
    // Set from inside dispatch, taken up by settle.
    bool outputsChanged_ = false;
    // Outputs whose surface the compositor closed while they stayed (one
    // switched off): a surface again once they change.
    std::set<std::uint32_t> closedOn_;
    // Until show(), setBackground may repaint the whole frame and a new layout puts nothing on
    // screen.
    bool shown_ = false;
};

WaylandPlatform::WaylandPlatform(const DisplayOptions& options) : options_(options) {
    input_ = std::make_unique<SeatInput>(
        connection_, [this](wl_surface* s) { return find(s); }, queue_);
    // Only notes the change, as this runs in the middle of dispatch. A changed output is also free
    // to get a surface again after the compositor closed its last one.
    connection_.onOutputsChanged([this](std::uint32_t name) {
        outputsChanged_ = true;
        closedOn_.erase(name);
    });
    if (fullScreen()) {
        followOutputs();
        if (surfaces_.empty())
            throw PlatformError("sszek: the Wayland compositor '" + connection_.name() +
                                "' has no output to show the saver on; switch a monitor on, or try it in a window: "
                                "sszek --window");
    } else {
        SurfaceSetup setup;
        setup.role = options_.mode == DisplayMode::Dialog ? SurfaceRole::Dialog : SurfaceRole::Window;
        setup.title = options_.title;
        // At least one pixel each way, whatever the options say.
        setup.windowSize = PixelSize{std::max(1, options_.windowSize.width), std::max(1, options_.windowSize.height)};
        surfaces_.push_back(std::make_unique<Surface>(connection_, setup, frame_));
    }
    // Hidden until show(): configured, with no buffer yet.
    for (int i = 0; i < kMostStartRoundTrips; ++i) {
        // A surface the compositor has closed counts as answered, or the loop would use up its
        // round trips waiting for it.
        const bool waiting = std::any_of(surfaces_.begin(), surfaces_.end(),
                                         [](const auto& s) { return !s->configured() && !s->closed(); });
        if (!waiting) break;
        connection_.roundtrip();
    }
    outputsChanged_ = false;
    // What is still not configured after the last round trip is given up, so one silent output
    // does not keep the others from starting.
    std::erase_if(surfaces_, [](const auto& s) { return s->closed() || !s->configured(); });
    if (surfaces_.empty())
        throw PlatformError("sszek: the Wayland compositor '" + connection_.name() +
                            "' gave sszek no surface to draw on; try it in a window (sszek --window), or under X "
                            "(DISPLAY)");
    // Clears the marks the first configuration left, which the layOut below takes in anyway;
    // otherwise the first settle would see them as a change.
    for (auto& s : surfaces_) s->takeChanged();
    layOut();
}

WaylandPlatform::~WaylandPlatform() {
    // The callback captures this, and the input may point at a surface, so both go before the
    // surfaces. The flush then sends the destroy requests while the connection is still open.
    connection_.onOutputsChanged(nullptr);
    input_.reset();
    surfaces_.clear();
    wl_display_flush(connection_.display());
}

// A surface that is not ours gives nullptr, and the pointer's enter then ignores it.
Surface* WaylandPlatform::find(wl_surface* surface) const {
    for (const auto& s : surfaces_)
        if (s->surface() == surface) return s.get();
    return nullptr;
}

// Rebuilds surfaces_ in the order of the connection's outputs. A surface whose output stays is
// moved over as it is, so what it shows goes on; only outputs without one get a new surface.
bool WaylandPlatform::followOutputs() {
    const std::vector<const Output*> outputs = connection_.outputs();
    // Those whose output went; the compositor has closed them already.
    const auto dropped = std::erase_if(surfaces_, [&](const std::unique_ptr<Surface>& s) {
        const bool gone =
            std::none_of(outputs.begin(), outputs.end(), [&](const Output* o) { return o->name == s->outputName(); });
        // The input must let go before erase_if destroys the surface.
        if (gone) input_->forget(s.get());
        return gone;
    });
    std::vector<std::unique_ptr<Surface>> ordered;
    for (const Output* o : outputs) {
        // The compositor closed our surface here while the output stayed; it gets no new one until
        // the output changes.
        if (closedOn_.count(o->name)) continue;
        // Entries already moved to the new list are null, hence the test of s.
        auto have = std::find_if(surfaces_.begin(), surfaces_.end(),
                                 [&](const auto& s) { return s && s->outputName() == o->name; });
        if (have != surfaces_.end()) {
            (*have)->outputScale(o->scale);
            ordered.push_back(std::move(*have));
            continue;
        }
        SurfaceSetup setup;
        // Without a layer shell, an ordinary full-screen window has to do.
        setup.role = connection_.globals().layerShell ? SurfaceRole::Layer : SurfaceRole::Fullscreen;
        setup.output = o;
        setup.title = options_.title;
        ordered.push_back(std::make_unique<Surface>(connection_, setup, frame_));
    }
    surfaces_ = std::move(ordered);
    return dropped > 0;
}

// Sets the surfaces in a row from x = 0, all at the top: 1920x1080 and 1280x1024 get x = 0 and x =
// 1920, in a frame of 3200x1080. The frame is made anew only when its size or a rectangle differs,
// so otherwise the pointer in frame_ stays good.
bool WaylandPlatform::layOut() {
    std::vector<PixelRect> rects;
    int width = 0, height = 0;
    for (const auto& s : surfaces_) {
        if (!s->configured()) {
            // An empty rectangle holds the place of a surface not yet configured, so that indexes
            // still match surfaces_.
            rects.push_back({});
            continue;
        }
        const PixelSize p = s->pixelSize();
        rects.push_back(PixelRect{width, 0, p.width, p.height});
        width += p.width;
        height = std::max(height, p.height);
    }
    bool same = width == frame_.width && height == frame_.height && rects.size() == rects_.size();
    for (std::size_t i = 0; same && i < rects.size(); ++i) same = rects[i] == rects_[i];
    if (same) return false;

    // What a surface that stays where it was showed is kept: its show goes on.
    const int w = std::max(1, width), h = std::max(1, height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, background_);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const PixelRect& r = rects[i];
        if (r.empty()) continue;
        surfaces_[i]->placeAt(r.x, r.y);
        // Only a rectangle with the same place and size as an old one keeps its pixels; the others
        // start in the background colour.
        const bool kept = frame_.pixels && std::find(rects_.begin(), rects_.end(), r) != rects_.end();
        if (!kept) continue;
        for (int y = 0; y < r.height; ++y) {
            // The stride counts bytes, so the row is found on the byte pointer before the cast;
            // the new frame is indexed in pixels.
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                frame_.pixels + static_cast<std::ptrdiff_t>(y + r.y) * frame_.stride);
            std::copy_n(row + r.x, r.width, &pixels[static_cast<std::size_t>(y + r.y) * w + r.x]);
        }
    }
    // Only after the copying, since frame_ pointed into the old pixels until here.
    pixels_ = std::move(pixels);
    frame_ = FrameBuffer{reinterpret_cast<std::uint8_t*>(pixels_.data()), w, h, w * 4};
    rects_ = std::move(rects);
    return true;
}

ScreenInfo WaylandPlatform::screen() const {
    ScreenInfo info;
    info.size = PixelSize{frame_.width, frame_.height};
    // A window's scale is that of its (first) surface.
    const double scale = surfaces_.empty() ? 1.0 : surfaces_.front()->scale();
    // 1440 twips to the inch at 96 pixels to the inch make 15 a pixel; scale 2 gives 7.5. The
    // lower bound keeps a scale of 0 from dividing by zero.
    info.twipsPerPixelX = info.twipsPerPixelY = 15.0 / std::max(0.01, scale);
    return info;
}

std::vector<Monitor> WaylandPlatform::monitors() const {
    std::vector<Monitor> out;
    for (std::size_t i = 0; i < surfaces_.size() && i < rects_.size(); ++i) {
        // Skips surfaces that have no place in the frame yet.
        if (rects_[i].empty()) continue;
        const double twips = 15.0 / std::max(0.01, surfaces_[i]->scale());
        out.push_back(Monitor{rects_[i], twips, twips});
    }
    if (out.empty()) return Platform::monitors();
    return out;
}

// Only a compositor that offers screencopy (wlroots') hands out what its
// outputs show; elsewhere the show runs over its plain background. A
// window's place on the desktop is the compositor's secret.
std::optional<Image> WaylandPlatform::readDesktop() {
    const Globals& g = connection_.globals();
    // A registry name of 0 means screencopy was not offered.
    if (!fullScreen() || !g.screencopyName || !g.shm) return std::nullopt;
    const auto manager = bindGlobal<zwlr_screencopy_manager_v1>(connection_.registry(), g.screencopyName,
                                                                zwlr_screencopy_manager_v1_interface,
                                                                g.screencopyVersion, kScreencopyVersion);
    const std::vector<const Output*> outputs = connection_.outputs();
    std::vector<OutputArea> areas;
    for (std::size_t i = 0; i < surfaces_.size() && i < rects_.size(); ++i) {
        const auto o = std::find_if(outputs.begin(), outputs.end(),
                                    [&](const Output* o) { return o->name == surfaces_[i]->outputName(); });
        // Only outputs with a surface in the frame are copied, each to the rectangle its surface
        // covers.
        if (o != outputs.end() && !rects_[i].empty())
            areas.push_back(OutputArea{(*o)->output.get(), (*o)->transform, rects_[i]});
    }
    std::optional<Image> desktop =
        copyDesktop(connection_.display(), g.shm.get(), manager.get(), areas, PixelSize{frame_.width, frame_.height});
    // A connection lost during the copy throws here and does not pass for a desktop that could not
    // be read.
    connection_.check();
    return desktop;
}

void WaylandPlatform::setBackground(std::uint32_t rgb) {
    // Drops the top byte: 0xFF102030 is kept as 0x102030. Once shown, the colour only fills frames
    // that layOut makes later, so a running show is not wiped.
    background_ = rgb & 0xFFFFFFu;
    if (!shown_) std::fill(pixels_.begin(), pixels_.end(), background_);
}

void WaylandPlatform::show() {
    shown_ = true;
    // A surface configured only later is shown by settle, once it has its place.
    for (auto& s : surfaces_)
        if (s->configured()) s->show();
    wl_display_flush(connection_.display());
}

// Damage comes in frame pixels and is cut up by surface: x = 1900, width 100 over surfaces meeting
// at 1920 gives the left one x = 1900, width 20 and the right one x = 0, width 80. Surfaces it
// does not touch are left alone.
void WaylandPlatform::present(std::span<const PixelRect> damage) {
    std::vector<PixelRect> local;
    for (std::size_t i = 0; i < surfaces_.size() && i < rects_.size(); ++i) {
        const PixelRect& r = rects_[i];
        if (r.empty()) continue;
        local.clear();
        for (const PixelRect& d : damage) {
            const PixelRect c = clipRect(d, r);
            if (!c.empty()) local.push_back(PixelRect{c.x - r.x, c.y - r.y, c.width, c.height});
        }
        if (!local.empty()) surfaces_[i]->present(local);
    }
    // EAGAIN: the rest goes out from the wait.
    wl_display_flush(connection_.display());
}

bool WaylandPlatform::claimSingleInstance() {
    // The lock goes by the socket's path, so each session has its own. Once held it stays until
    // this object goes; a failed try may be repeated.
    if (!lock_) lock_ = InstanceLock::tryAcquire(connection_.socketPath());
    return lock_.has_value();
}

void WaylandPlatform::queueResized() {
    // One waiting Resized is enough: a burst of configures does not fill the queue.
    if (std::none_of(queue_.begin(), queue_.end(), [](const InputEvent& e) { return e.kind == InputKind::Resized; }))
        queue_.push_back(InputEvent{InputKind::Resized, frame_.width, frame_.height});
}

// Acts on what dispatch left behind, in a fixed order: close requests, closed surfaces, changed
// outputs, then a single new layout for all of them. Called before each look at the queue in
// waitInput, since it may add events itself.
void WaylandPlatform::settle() {
    bool changed = false;
    bool dropped = false;
    for (auto& s : surfaces_) {
        if (s->closeRequested()) queue_.push_back(InputEvent{InputKind::Close, 0, 0});
        if (s->takeChanged()) changed = true;
    }
    const bool closed = std::any_of(surfaces_.begin(), surfaces_.end(), [](const auto& s) { return s->closed(); });
    if (closed) {
        // A surface closes before its output's removal arrives, or because
        // the output was switched off, or because the compositor wants the
        // show to end; a window closed ends it.
        connection_.roundtrip();
        const std::vector<const Output*> outputs = connection_.outputs();
        for (const auto& s : surfaces_) {
            if (!s->closed()) continue;
            if (!fullScreen()) queue_.push_back(InputEvent{InputKind::Close, 0, 0});
            // Still listed after the round trip means the output stayed and only its surface was
            // closed. Without this note followOutputs would make a new surface on it at once.
            if (std::any_of(outputs.begin(), outputs.end(),
                            [&](const Output* o) { return o->name == s->outputName(); }))
                closedOn_.insert(s->outputName());
        }
        std::erase_if(surfaces_, [this](const std::unique_ptr<Surface>& s) {
            if (s->closed()) input_->forget(s.get());
            return s->closed();
        });
        changed = true;
        dropped = true;
    }
    if (outputsChanged_ && fullScreen()) {
        outputsChanged_ = false;
        if (followOutputs()) dropped = true;
        changed = true;
    }
    // With nothing left to show on, the show ends.
    if (fullScreen() && surfaces_.empty()) queue_.push_back(InputEvent{InputKind::Close, 0, 0});
    if (!changed) return;
    // Clears marks that came in since the first pass, during the round trip for instance; the
    // layout below uses the current sizes anyway.
    for (auto& s : surfaces_) s->takeChanged();
    const bool laidOut = layOut();
    // The pixels moved to a new frame, so each configured surface has to be shown from it again.
    if (laidOut && shown_)
        for (auto& s : surfaces_)
            if (s->configured()) s->show();
    // After the gone ones' destruction, so that the compositor, which may
    // have left the keyboard with none of ours, finds the ones that stay.
    if (dropped && fullScreen())
        for (auto& s : surfaces_)
            if (s->configured()) s->claimKeyboard();
    if (laidOut) queueResized();
}

void WaylandPlatform::readAndDispatch(std::optional<WaitClock::time_point> deadline) {
    wl_display* d = connection_.display();
    // libwayland lets us read only when no event is waiting in the queue, so pending ones are
    // dispatched first. Once prepared, every way on must either read or cancel.
    while (wl_display_prepare_read(d) != 0)
        if (wl_display_dispatch_pending(d) < 0) connection_.fail();
    // What we sent must reach the compositor before we sleep on its answer.
    bool mustWrite = false;
    if (wl_display_flush(d) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(d);
            connection_.fail();
        }
        // The socket is full: poll then also wakes when there is room, and the next call flushes
        // the rest.
        mustWrite = true;
    }
    // The dispatch above may have queued input, and sleeping now would hold it back.
    if (!queue_.empty()) {
        wl_display_cancel_read(d);
        return;
    }
    const int waitMs = pollTimeout(deadline).value_or(0);
    pollfd fds[2] = {{connection_.fd(), static_cast<short>(POLLIN | (mustWrite ? POLLOUT : 0)), 0},
                     {endSignalFd(), POLLIN, 0}};
    // The second descriptor wakes the wait on an end signal, which waitInput then checks; without
    // one only the connection is polled.
    const int ready = ::poll(fds, endSignalFd() >= 0 ? 2 : 1, waitMs);
    // Readable data comes before a hang-up, so the compositor's last events are still read when
    // both are reported.
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        if (wl_display_read_events(d) < 0) connection_.fail();
    } else {
        wl_display_cancel_read(d);
        if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR))) connection_.fail();
        if (ready < 0 && errno != EINTR) connection_.fail();
    }
    if (wl_display_dispatch_pending(d) < 0) connection_.fail();
}

std::optional<InputEvent> WaylandPlatform::waitInput(std::optional<std::chrono::milliseconds> timeout) {
    const auto deadline = deadlineAfter(timeout);
    // Looks at the deadline only after one read. With no timeout it returns only with an event.
    for (bool looked = false;; looked = true) {
        // An end signal goes ahead of queued input, which is thrown away, so the caller gets Close
        // at once.
        if (endSignalCaught()) {
            clearEndSignal();
            queue_.clear();
            return InputEvent{InputKind::Close, 0, 0};
        }
        settle();
        if (!queue_.empty()) {
            InputEvent next = queue_.front();
            queue_.pop_front();
            return next;
        }
        // Even a wait of no time reads what has arrived, once.
        if (looked && deadline && WaitClock::now() >= *deadline) return std::nullopt;
        readAndDispatch(deadline);
    }
}

}  // namespace

// The constructor does all the opening, so a missing compositor, output or surface comes out of
// here as a PlatformError.
std::unique_ptr<Platform> openPlatform(const DisplayOptions& options) {
    return std::make_unique<WaylandPlatform>(options);
}

}  // namespace sszek::platform::wayland
