#include "platform/x11/x11_platform.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "platform/monitor_layout.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_dpi.h"
#include "platform/x11/x11_errors.h"
#include "platform/x11/x11_hidden_pointer.h"
#include "platform/x11/x11_host.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_input_grab.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_own_window.h"
#include "platform/x11/x11_pixel_format.h"
#include "platform/x11/x11_screen_claim.h"
#include "platform/x11/x11_window_frame.h"

namespace sszek::platform::x11 {
namespace {

// Where a box the user should see now belongs: the monitor the pointer is
// on (where they look), else the first, else the whole screen.
PixelRect monitorUnderPointer(Display* d, PixelRect screen, double twipsPerPixel) {
    const std::vector<Monitor> monitors = readMonitors(d, twipsPerPixel, twipsPerPixel);
    if (monitors.empty()) return screen;
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask))
        for (const Monitor& m : monitors)
            if (x >= m.rect.x && y >= m.rect.y && x < m.rect.x + m.rect.width && y < m.rect.y + m.rect.height)
                return m.rect;
    return monitors.front().rect;
}

class XlibPlatform final : public Platform {
public:
    explicit XlibPlatform(const DisplayOptions& options);
    ~XlibPlatform() override;

    ScreenInfo screen() const override;
    std::vector<Monitor> monitors() const override;
    std::optional<Image> readDesktop() override;
    DesktopReader keepDesktop() override;
    void setBackground(std::uint32_t rgb) override;
    void show() override;
    FrameBuffer frameBuffer() override { return frame_->buffer(); }
    void present(std::span<const PixelRect> damage) override { frame_->present(damage, input_->shown()); }
    std::optional<InputEvent> waitInput(std::optional<std::chrono::milliseconds> timeout) override {
        return input_->wait(timeout);
    }
    void setPointerVisible(bool visible) override;
    bool claimSingleInstance() override;
    void setIcon(const Image& icon, std::optional<std::uint32_t> transparent) override;

private:
    bool hosted() const { return options_.mode == DisplayMode::Host; }
    Display* display() const { return connection_.display(); }
    PixelRect surfaceRootArea() const;
    void refuseIndexedColour() const;

    DisplayOptions options_;
    Connection connection_;
    PixelRect screenArea_;
    std::unique_ptr<MonitorWatch> monitors_;  // full screen only
    std::unique_ptr<OwnWindow> own_;          // none under a host
    unsigned long window_ = 0;                // ours or the host's
    std::optional<PixelSize> logicalSize_;
    std::unique_ptr<WindowFrame> frame_;
    std::unique_ptr<InputQueue> input_;
    std::unique_ptr<HiddenPointer> pointer_;
    double twipsPerPixel_ = 15.0;
};

XlibPlatform::XlibPlatform(const DisplayOptions& options) : options_(options), connection_(options.displayName) {
    Display* d = display();
    // The screen that the display's name says, all its monitors: the area a
    // saver covers.
    const int screen = DefaultScreen(d);
    screenArea_ = PixelRect{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
    PixelSize windowSize{screenArea_.width, screenArea_.height};
    const double twipsPerPixel = twipsPerPixelForDpi(resourceDpi(d));
    switch (options_.mode) {
    case DisplayMode::FullScreen:
        // Its monitors, and the size it follows when they change.
        monitors_ = std::make_unique<MonitorWatch>(d, twipsPerPixel, twipsPerPixel);
        screenArea_ = PixelRect{0, 0, monitors_->rootSize().width, monitors_->rootSize().height};
        windowSize = monitors_->rootSize();
        own_ = std::make_unique<OwnWindow>(connection_, OwnWindow::Kind::FullScreen, screenArea_, options_.title);
        break;
    case DisplayMode::Window: {
        const int w = std::max(1, options_.windowSize.width), h = std::max(1, options_.windowSize.height);
        const PixelRect area{(screenArea_.width - w) / 2, (screenArea_.height - h) / 2, w, h};
        own_ = std::make_unique<OwnWindow>(connection_, OwnWindow::Kind::Ordinary, area, options_.title);
        windowSize = PixelSize{w, h};
        break;
    }
    case DisplayMode::Dialog: {
        const int w = std::max(1, options_.windowSize.width), h = std::max(1, options_.windowSize.height);
        const PixelRect on = monitorUnderPointer(d, screenArea_, twipsPerPixel);
        const PixelRect area{on.x + (on.width - w) / 2, on.y + (on.height - h) / 2, w, h};
        own_ = std::make_unique<OwnWindow>(connection_, OwnWindow::Kind::Dialog, area, options_.title);
        windowSize = PixelSize{w, h};
        break;
    }
    case DisplayMode::Host: {
        // Checked before anything is drawn, so a wrong id is our one line.
        const HostWindow host = resolveHostWindow(d, options_.hostWindow);
        window_ = host.id;
        windowSize = host.size;
        if (options_.hostLogicalSize) logicalSize_ = options_.hostLogicalSize(host.size);
        // Errors about the host's window from here on mean it is gone; its
        // resizes and its end reach us as events. A window that goes away
        // from now on, even before the show is up, is the host's "stop": the
        // first look at the input ends the show, quietly.
        followHostWindow(d, window_);
        break;
    }
    }
    if (own_) {
        window_ = own_->id();
        if (options_.icon && !options_.icon->empty()) own_->setIcon(*options_.icon, std::nullopt);
        pointer_ = std::make_unique<HiddenPointer>(d, window_);
    }
    refuseIndexedColour();
    frame_ = std::make_unique<WindowFrame>(d, window_, logicalSize_, windowSize);
    input_ = std::make_unique<InputQueue>(d, *frame_, window_, hosted(), connection_.atoms().wmDeleteWindow,
                                          monitors_.get());
    if (options_.mode == DisplayMode::Dialog) input_->takeFocusWhenMapped();
    if (!logicalSize_) twipsPerPixel_ = twipsPerPixel;
}

void XlibPlatform::refuseIndexedColour() const {
    int depth = 0;
    if (drawableVisual(display(), window_, &depth)) return;
    // A host's window that is gone has no colours to refuse.
    if (hosted() && foreignWindowGone()) return;
    throw PlatformError("sszek: the screen shows indexed colour (" + std::to_string(depth) +
                        " bits), which sszek cannot draw on; run the X server with 16, 24 or 30 bits of "
                        "true colour");
}

XlibPlatform::~XlibPlatform() {
    input_.reset();
    frame_.reset();
    pointer_.reset();
    own_.reset();
    if (hosted()) {
        // Errors about the host's window still in flight are caught first.
        XSync(display(), False);
        unwatchForeignWindow();
    }
}

ScreenInfo XlibPlatform::screen() const {
    ScreenInfo info;
    info.size = frame_->size();
    info.twipsPerPixelX = twipsPerPixel_;
    info.twipsPerPixelY = twipsPerPixel_;
    return info;
}

std::vector<Monitor> XlibPlatform::monitors() const {
    // A window and a host's window are one monitor, whatever they lie across.
    if (!monitors_) return Platform::monitors();
    // Laid out on the frame, which follows a change of the screen's size a
    // moment after the monitors do.
    return layOutMonitors(monitors_->monitors(), screen());
}

PixelRect XlibPlatform::surfaceRootArea() const {
    if (monitors_) return PixelRect{0, 0, monitors_->rootSize().width, monitors_->rootSize().height};
    if (auto area = windowRootArea(display(), window_)) return *area;
    return PixelRect{0, 0, frame_->size().width, frame_->size().height};
}

std::optional<Image> XlibPlatform::readDesktop() {
    // A preview shows the whole desktop shrunk to its small screen; otherwise
    // the surface shows the part of the desktop it covers, and only that part
    // is read.
    std::optional<PixelRect> area;
    if (!logicalSize_) area = surfaceRootArea();
    std::optional<Image> desktop;
    // Under a host our window already hides the desktop: the host's own
    // screenshot is the picture of it, the root only a last resort.
    if (hosted()) desktop = readHostScreenshot(display(), window_, area);
    if (!desktop) desktop = readRootWindow(display(), area);
    if (!desktop || desktop->empty()) return std::nullopt;
    if (logicalSize_) return scaleImage(*desktop, *logicalSize_);
    return desktop;
}

Platform::DesktopReader XlibPlatform::keepDesktop() {
    // Under a host our window already hides the desktop and the host's
    // screenshot is read; a kept copy would gain nothing there.
    if (!hosted() && !logicalSize_) {
        // The server copies the screen into a pixmap of its own before it
        // maps our window, and our copy of its pixels is made after that, so
        // the screen is covered without waiting for the transfer.
        if (auto reader = keepRootWindow(display(), surfaceRootArea()))
            return [reader = std::move(*reader)]() -> std::optional<Image> {
                std::optional<Image> desktop = reader();
                if (!desktop || desktop->empty()) return std::nullopt;
                return desktop;
            };
    }
    return Platform::keepDesktop();
}

void XlibPlatform::setBackground(std::uint32_t rgb) {
    // A host's window keeps its own.
    if (!own_) return;
    Visual* visual = DefaultVisual(display(), DefaultScreen(display()));
    own_->setBackgroundPixel(PixelFormat(visual->red_mask, visual->green_mask, visual->blue_mask).pixel(rgb));
}

void XlibPlatform::show() {
    // A frame not composed yet is not worth sending: the runtime composes
    // and presents the first one whole right after.
    input_->setShown(true);
    if (hosted()) {
        if (frame_->composed()) frame_->presentAll(true);
        return;
    }
    own_->mapRaised();
    // The frame first: the grabs are round trips, and another client's grab
    // can make them wait.
    if (frame_->composed()) frame_->presentAll(true);
    if (options_.mode == DisplayMode::FullScreen) grabInput(display(), window_);

    // A window that appears under a resting pointer gets one move at the
    // pointer's place; the saver only records that one.
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display(), window_, &root, &child, &rootX, &rootY, &x, &y, &mask)) return;
    const PixelRect area = surfaceRootArea();
    if (x < 0 || y < 0 || x >= area.width || y >= area.height) return;
    const auto [fx, fy] = frame_->fromWindow(x, y);
    input_->queueMove(fx, fy);
}

void XlibPlatform::setPointerVisible(bool visible) {
    // Under a host the pointer is the host's business.
    if (pointer_) pointer_->setVisible(visible);
}

bool XlibPlatform::claimSingleInstance() { return claimScreen(display(), window_); }

void XlibPlatform::setIcon(const Image& icon, std::optional<std::uint32_t> transparent) {
    if (own_) own_->setIcon(icon, transparent);
}

}  // namespace

std::unique_ptr<Platform> openPlatform(const DisplayOptions& options) {
    return std::make_unique<XlibPlatform>(options);
}

}  // namespace sszek::platform::x11
