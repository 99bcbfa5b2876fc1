#include "platform/sdl/sdl_platform.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/instance_lock.h"
#include "platform/sdl/sdl_frame.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_video.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_dpi.h"
#include "platform/x11/x11_errors.h"
#include "platform/x11/x11_host.h"
#include "platform/x11/x11_screen_claim.h"
#include "platform/x11/x11_window_image.h"

namespace sszek::platform::sdl {
namespace {

struct NativeWindow {
    Display* display = nullptr;  // SDL's connection; null off X11
    unsigned long window = 0;
};

NativeWindow nativeOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return NativeWindow{info.info.x11.display, info.info.x11.window};
    return NativeWindow{};
}

// The bounding box of the monitors SDL knows.
SDL_Rect unionOfDisplays() {
    const int count = SDL_GetNumVideoDisplays();
    SDL_Rect all{0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        if (all.w == 0) {
            all = bounds;
        } else {
            SDL_Rect joined;
            SDL_UnionRect(&all, &bounds, &joined);
            all = joined;
        }
    }
    if (all.w <= 0 || all.h <= 0)
        throw PlatformError("sszek: the display reports no monitor (" + lastError() +
                            "); check the X server's screen configuration");
    return all;
}

bool onX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "x11";
}

// The output a full-screen window goes to where the window system picks.
SDL_Rect firstDisplay() {
    SDL_Rect bounds{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
        throw PlatformError("sszek: the display reports no monitor (" + lastError() +
                            "); check the compositor's outputs");
    return bounds;
}

SDL_Window* createOrFail(SDL_Window* window) {
    if (!window)
        throw PlatformError("sszek: cannot create the saver's window (" + lastError() +
                            "); check that the display accepts new windows");
    return window;
}

class SdlPlatform final : public Platform {
public:
    explicit SdlPlatform(const DisplayOptions& options);
    ~SdlPlatform() override;

    ScreenInfo screen() const override;
    std::optional<Image> readDesktop() override;
    // SDL has no call for a window's background; off X (where this back end
    // now runs) a window shows nothing before its first frame anyway.
    void setBackground(std::uint32_t) override {}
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
    void openHostWindow();
    void grabInput();
    PixelRect surfaceRootArea() const;

    DisplayOptions options_;
    Video video_;
    WindowPtr window_;
    NativeWindow native_;
    SDL_Rect fullScreenArea_{};
    std::optional<PixelSize> logicalSize_;
    std::unique_ptr<WindowFrame> frame_;
    std::unique_ptr<InputQueue> input_;
    std::optional<InstanceLock> fileLock_;  // displays without X only
    double twipsPerPixel_ = 15.0;
};

SdlPlatform::SdlPlatform(const DisplayOptions& options) : options_(options) {
    switch (options_.mode) {
    case DisplayMode::FullScreen:
        // One window over the bounding box of the screen's monitors, outside
        // the window manager's reach (override-redirect), as screen savers
        // are: no frame, nothing stacked above it, no taskbar entry.
        fullScreenArea_ = unionOfDisplays();
        if (!onX11()) {
            // Wayland lets no client place or stack its own window: the
            // compositor covers an output, panels included, with a window
            // that asks for full screen.
            fullScreenArea_ = firstDisplay();
            window_.reset(createOrFail(SDL_CreateWindow(
                options_.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, fullScreenArea_.w,
                fullScreenArea_.h, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP)));
            break;
        }
        SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
        window_.reset(createOrFail(SDL_CreateWindow(
            options_.title.c_str(), fullScreenArea_.x, fullScreenArea_.y, fullScreenArea_.w, fullScreenArea_.h,
            SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR)));
        SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
        native_ = nativeOf(window_.get());
        break;
    case DisplayMode::Window:
        window_.reset(createOrFail(SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                                    SDL_WINDOWPOS_CENTERED, std::max(1, options_.windowSize.width),
                                                    std::max(1, options_.windowSize.height),
                                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE)));
        native_ = nativeOf(window_.get());
        break;
    case DisplayMode::Host:
        openHostWindow();
        break;
    }
    if (options_.icon && !options_.icon->empty() && !hosted()) {
        // SDL copies the pixels into the window's _NET_WM_ICON.
        Image& icon = *options_.icon;
        std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
            SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.width, icon.height, 32, icon.width * 4,
                                               SDL_PIXELFORMAT_RGB888),
            SDL_FreeSurface);
        if (surface) SDL_SetWindowIcon(window_.get(), surface.get());
    }
    if (native_.display) {
        x11::endOnConnectionLoss(DisplayString(native_.display));
        int depth = 0;
        if (!x11::drawableVisual(native_.display, native_.window, &depth))
            throw PlatformError("sszek: the screen shows indexed colour (" + std::to_string(depth) +
                                " bits), which sszek cannot draw on; run the X server with 16, 24 or 30 bits of "
                                "true colour");
    }
    frame_ = std::make_unique<WindowFrame>(window_.get(), logicalSize_, native_.display, native_.window);
    input_ = std::make_unique<InputQueue>(*frame_, native_.display, hosted() ? native_.window : 0);
    if (native_.display && !logicalSize_) twipsPerPixel_ = x11::twipsPerPixelForDpi(x11::resourceDpi(native_.display));
}

void SdlPlatform::openHostWindow() {
    // The host's window is checked on SDL's own connection before SDL touches
    // it, so a wrong id is our one line and never an X error inside SDL. The
    // connection comes with a window, so a small unmapped one stands in until
    // the host's is known.
    NativeWindow probe;
    WindowPtr stand(SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN));
    if (stand) probe = nativeOf(stand.get());
    std::uint64_t id = options_.hostWindow;
    if (probe.display) {
        x11::endOnConnectionLoss(DisplayString(probe.display));
        const x11::HostWindow host = x11::resolveHostWindow(probe.display, options_.hostWindow);
        id = host.id;
        if (options_.hostLogicalSize) logicalSize_ = options_.hostLogicalSize(host.size);
        // Errors about the host's window from here on mean it is gone.
        x11::watchForeignWindow(probe.display, host.id);
    } else if (id == 0) {
        throw PlatformError("sszek: --root needs an X display; pass the id of a window with --window-id");
    }
    stand.reset();
    window_.reset(createOrFail(SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id)))));
    native_ = nativeOf(window_.get());
    if (native_.display) {
        if (x11::foreignWindowGone())
            throw PlatformError("sszek: the window to draw into went away while sszek started; let the screen "
                                "saver host start sszek again");
        x11::followHostWindow(native_.display, native_.window);
    }
    if (!logicalSize_ && options_.hostLogicalSize && !native_.display) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_.get(), &w, &h);
        logicalSize_ = options_.hostLogicalSize(PixelSize{w, h});
    }
}

SdlPlatform::~SdlPlatform() {
    if (hosted() && native_.display) {
        XSync(native_.display, False);
        x11::unwatchForeignWindow();
    }
    input_.reset();
    frame_.reset();
    window_.reset();
}

ScreenInfo SdlPlatform::screen() const {
    ScreenInfo info;
    info.size = frame_->size();
    info.twipsPerPixelX = twipsPerPixel_;
    info.twipsPerPixelY = twipsPerPixel_;
    return info;
}

PixelRect SdlPlatform::surfaceRootArea() const {
    if (options_.mode == DisplayMode::FullScreen)
        return PixelRect{fullScreenArea_.x, fullScreenArea_.y, fullScreenArea_.w, fullScreenArea_.h};
    if (native_.display) {
        if (auto area = x11::windowRootArea(native_.display, native_.window)) return *area;
    }
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_.get(), &x, &y);
    SDL_GetWindowSize(window_.get(), &w, &h);
    return PixelRect{x, y, w, h};
}

std::optional<Image> SdlPlatform::readDesktop() {
    if (!native_.display) return std::nullopt;
    // A preview shows the whole desktop shrunk to its small screen; otherwise
    // the surface shows the part of the desktop it covers, and only that part
    // is read.
    std::optional<PixelRect> area;
    if (!logicalSize_) area = surfaceRootArea();
    std::optional<Image> desktop;
    // Under a host our window already hides the desktop: the host's own
    // screenshot is the picture of it, the root only a last resort.
    if (hosted()) desktop = x11::readHostScreenshot(native_.display, native_.window, area);
    if (!desktop) desktop = x11::readRootWindow(native_.display, area);
    if (!desktop || desktop->empty()) return std::nullopt;
    if (logicalSize_) return x11::scaleImage(*desktop, *logicalSize_);
    return desktop;
}

void SdlPlatform::grabInput() {
    if (!native_.display) {
        SDL_SetWindowKeyboardGrab(window_.get(), SDL_TRUE);
        return;
    }
    // The surface must have the keys from the start, without a click, and an
    // override-redirect window gets no focus from the window manager. Another
    // client may hold a grab for a moment (a menu), so try for a little while.
    Display* d = native_.display;
    XSetInputFocus(d, native_.window, RevertToParent, CurrentTime);
    bool keyboard = false, pointer = false;
    for (int attempt = 0; attempt < 20 && !(keyboard && pointer); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!keyboard)
            keyboard = XGrabKeyboard(d, native_.window, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        if (!pointer)
            pointer = XGrabPointer(d, native_.window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    }
    XFlush(d);
}

void SdlPlatform::show() {
    // A frame not composed yet is not worth sending: the runtime composes
    // and presents the first one whole right after.
    if (hosted()) {
        input_->setShown(true);
        if (frame_->composed()) frame_->presentAll(true);
        return;
    }
    SDL_ShowWindow(window_.get());
    SDL_RaiseWindow(window_.get());
    native_ = nativeOf(window_.get());
    // The frame first: the grabs are round trips, and another client's grab
    // can make them wait.
    input_->setShown(true);
    if (frame_->composed()) frame_->presentAll(true);
    if (options_.mode == DisplayMode::FullScreen) grabInput();

    // A window that appears under a resting pointer gets one move at the
    // pointer's place; the saver only records that one. Wayland tells no
    // client where the pointer is until it enters, and then sends that move
    // itself: a guess here would be a second move, elsewhere, that ends the show.
    if (!native_.display) return;
    int globalX = 0, globalY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    const PixelRect area = surfaceRootArea();
    const int x = globalX - area.x, y = globalY - area.y;
    if (x < 0 || y < 0 || x >= area.width || y >= area.height) return;
    const auto [fx, fy] = frame_->fromWindow(x, y);
    input_->queueMove(fx, fy);
}

void SdlPlatform::setPointerVisible(bool visible) {
    // Under a host the pointer is the host's business.
    if (hosted()) return;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlPlatform::claimSingleInstance() {
    if (native_.display) return x11::claimScreen(native_.display, native_.window);
    if (!fileLock_) fileLock_ = InstanceLock::tryAcquire(sessionDisplayName());
    return fileLock_.has_value();
}

void SdlPlatform::setIcon(const Image& icon, std::optional<std::uint32_t> transparent) {
    if (hosted() || icon.empty()) return;
    std::vector<std::uint32_t> argb(icon.pixels.size());
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const std::uint32_t rgb = icon.pixels[i] & 0xFFFFFFu;
        argb[i] = transparent && rgb == (*transparent & 0xFFFFFFu) ? 0u : 0xFF000000u | rgb;
    }
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), icon.width, icon.height, 32, icon.width * 4,
                                                          SDL_PIXELFORMAT_ARGB8888));
    // SDL copies the pixels into the window's icon property at once.
    if (surface) SDL_SetWindowIcon(window_.get(), surface.get());
}

}  // namespace

std::unique_ptr<Platform> openPlatform(const DisplayOptions& options) { return std::make_unique<SdlPlatform>(options); }

}  // namespace sszek::platform::sdl
