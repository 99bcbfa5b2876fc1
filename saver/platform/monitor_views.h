// One surface, several shows: each monitor of the surface is a platform of
// its own for the show that plays there, a view onto its rectangle. A move
// goes to the monitor under the pointer, in that monitor's pixels; keys,
// buttons and requests to end go to whichever show asks first, since any of
// them ends every show. What no monitor shows keeps the background colour.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sszek::platform {

class SharedSurface;

class MonitorView final : public Platform {
public:
    MonitorView(SharedSurface& surface, Monitor monitor) : surface_(surface), monitor_(monitor) {}

    const Monitor& monitor() const { return monitor_; }

    ScreenInfo screen() const override {
        return {{monitor_.rect.width, monitor_.rect.height}, monitor_.twipsPerPixelX, monitor_.twipsPerPixelY};
    }
    std::optional<Image> readDesktop() override;
    DesktopReader keepDesktop() override;
    void setBackground(std::uint32_t rgb) override;
    void show() override;
    FrameBuffer frameBuffer() override;
    void present(std::span<const PixelRect> damage) override;
    std::optional<InputEvent> waitInput(std::optional<std::chrono::milliseconds> timeout) override;
    void setPointerVisible(bool visible) override;
    bool claimSingleInstance() override;
    void setIcon(const Image& icon, std::optional<std::uint32_t> transparent) override;

private:
    friend class SharedSurface;
    SharedSurface& surface_;
    Monitor monitor_;
    std::deque<InputEvent> pending_;
};

class SharedSurface {
public:
    // `surface` must outlive this; its monitors are read now.
    explicit SharedSurface(Platform& surface);
    SharedSurface(const SharedSurface&) = delete;
    SharedSurface& operator=(const SharedSurface&) = delete;

    // The colour of the whole surface as it appears, and of what no
    // monitor shows for as long as it lives.
    void setBackground(std::uint32_t rgb);
    void show();
    std::size_t size() const { return views_.size(); }
    MonitorView& view(std::size_t i) { return *views_[i]; }

    // Waits for input on the surface, at most `timeout`, and hands what
    // comes to the view it belongs to (keys and the like to the first).
    void waitAndRoute(std::optional<std::chrono::milliseconds> timeout);

    // Whether the surface said its size or monitors changed since the last
    // relayout().
    bool layoutChanged() const { return layoutChanged_; }
    // Reads the monitors again. Views whose monitor is unchanged stay (and
    // are returned first, in order); the others are gone, and the new ones
    // follow. Views of a monitor that moved or changed size are new views.
    struct Relayout {
        std::vector<MonitorView*> kept;
        std::vector<MonitorView*> added;
    };
    // `retire` is called for each view about to go, while it still exists.
    Relayout relayout(const std::function<void(MonitorView&)>& retire);

private:
    friend class MonitorView;
    std::optional<InputEvent> next(MonitorView& asking, std::optional<std::chrono::milliseconds> timeout);
    void route(const InputEvent& event, MonitorView* asking);
    MonitorView* monitorAt(int x, int y);
    void paintUncovered();
    std::optional<Image> desktopFor(const Monitor& m);

    Platform& surface_;
    std::vector<std::unique_ptr<MonitorView>> views_;
    // The whole desktop, read once and cut up for the views.
    std::optional<Platform::DesktopReader> desktopReader_;
    std::optional<std::optional<Image>> desktop_;
    std::size_t desktopTaken_ = 0;
    std::optional<bool> claimed_;
    std::uint32_t background_ = 0;
    bool shown_ = false;
    bool iconSet_ = false;
    bool uncoveredPainted_ = false;
    bool layoutChanged_ = false;
};

// The part of `image` under `rect` (in the image's pixels); what lies
// outside the image is black.
Image cropImage(const Image& image, const PixelRect& rect);

}  // namespace sszek::platform
