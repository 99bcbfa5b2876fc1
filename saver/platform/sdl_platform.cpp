#include "platform/sdl_platform.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/x11_desktop.h"

namespace sszek::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::string sdlError() {
    const char* error = SDL_GetError();
    return error && *error ? error : "unknown SDL error";
}

// SIGHUP, SIGTERM and SIGINT become a Close. The handler only sets a flag and
// writes a byte into a pipe that the wait polls beside the X connection, so a
// signal that lands just before the wait starts still wakes it at once.
class SignalWatch {
public:
    SignalWatch() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            throw PlatformError("sszek: cannot create a pipe for signals (" +
                                std::string(std::strerror(errno)) + "); free some file descriptors");
        readFd_ = fds[0];
        ownWriteFd_ = fds[1];
        writeFd_ = fds[1];
        caught_ = 0;
        struct sigaction action {};
        action.sa_handler = &SignalWatch::onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous_[i]);
    }
    ~SignalWatch() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
        writeFd_ = -1;
        ::close(readFd_);
        ::close(ownWriteFd_);
    }
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    int fd() const { return readFd_; }
    bool caught() const { return caught_ != 0; }
    void clear() {
        caught_ = 0;
        char buffer[64];
        while (::read(readFd_, buffer, sizeof buffer) > 0) {
        }
    }

private:
    static constexpr std::array<int, 3> kSignals{SIGHUP, SIGTERM, SIGINT};

    static void onSignal(int) {
        int savedErrno = errno;
        caught_ = 1;
        int fd = writeFd_;
        if (fd >= 0) {
            char byte = 1;
            [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
        }
        errno = savedErrno;
    }
    static inline volatile std::sig_atomic_t caught_ = 0;
    static inline volatile int writeFd_ = -1;
    int readFd_ = -1;
    int ownWriteFd_ = -1;
    std::array<struct sigaction, 3> previous_{};
};

// In host mode the host may destroy its window before it signals us; the X
// errors that follow must end the show cleanly, not the process.
struct HostErrorGuard {
    static inline unsigned long window = 0;
    static inline bool gone = false;
    static inline XErrorHandler previous = nullptr;

    static int handler(Display* display, XErrorEvent* error) {
        if (error->resourceid == window &&
            (error->error_code == BadWindow || error->error_code == BadDrawable)) {
            gone = true;
            return 0;
        }
        return previous ? previous(display, error) : 0;
    }
};

class SdlVideo {
public:
    SdlVideo() {
        // Signals are ours (SIGHUP too); a saver must not keep the monitor
        // from powering down; a full-screen saver spanning several monitors
        // must not minimise when another monitor's window takes the focus.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // The window surface stays the window system's own image (shared
        // memory on X11): damaged rectangles go straight to the server, and
        // SDL does not recreate the window for an OpenGL texture behind our
        // back.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A screen saver belongs on the desktop's display, never on a bare
        // console or an off-screen driver that SDL would fall back to.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::string name = currentDisplayName();
            throw PlatformError("sszek: cannot open the display" +
                                (name.empty() ? std::string() : " \"" + name + "\"") + " (" +
                                sdlError() +
                                "); check DISPLAY and that the X server runs, or record the show "
                                "with --record DIR");
        }
        // Typed keys are key presses to us; an input method must not eat them.
        SDL_StopTextInput();
    }
    ~SdlVideo() {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

SDL_Rect unionOfDisplays() {
    int count = SDL_GetNumVideoDisplays();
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
        throw PlatformError("sszek: the display reports no monitor (" + sdlError() +
                            "); check the X server's screen configuration");
    return all;
}

std::string hexId(std::uint64_t id) {
    std::ostringstream out;
    out << "0x" << std::hex << id;
    return out.str();
}

class SdlPlatform final : public Platform {
public:
    explicit SdlPlatform(const DisplayOptions& options);
    ~SdlPlatform() override;

    ScreenInfo screen() const override;
    std::optional<Image> readDesktop() override;
    void show() override;
    FrameBuffer frameBuffer() override;
    void present(std::span<const PixelRect> damage) override;
    std::optional<InputEvent> waitInput(std::optional<std::chrono::milliseconds> timeout) override;
    void setPointerVisible(bool visible) override;
    void messageBox(std::string_view title, std::string_view text) override;

private:
    bool hosted() const { return options_.mode == DisplayMode::Host; }
    void createWindow();
    void refreshNativeHandles();
    void acquireSurface();
    void pushWholeFrame();
    void grabInput();
    void translate(const SDL_Event& event);
    void queueMove(int x, int y);
    PixelRect surfaceRootArea() const;

    DisplayOptions options_;
    SignalWatch signals_;
    SdlVideo video_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;  // logical-size mode only
    std::unique_ptr<SDL_Texture, TextureDeleter> texture_;     // logical-size mode only
    Display* xDisplay_ = nullptr;                              // SDL's connection, X11 only
    unsigned long xWindow_ = 0;
    SDL_Rect fullScreenArea_{};

    // The frame: the window surface itself when its format is ours, else a
    // shadow converted on present (and always in logical-size mode).
    SDL_Surface* surface_ = nullptr;  // owned by the window
    std::vector<std::uint32_t> shadow_;
    FrameBuffer frame_{};
    bool direct_ = false;

    double twipsPerPixel_ = 15.0;
    bool shown_ = false;
    std::deque<InputEvent> queued_;
    std::optional<std::pair<int, int>> lastMove_;
};

SdlPlatform::SdlPlatform(const DisplayOptions& options) : options_(options) {
    if (hosted()) {
        // A wrong id would be an X error inside SDL, which ends the process.
        Display* check = XOpenDisplay(nullptr);
        bool exists = check && x11::windowRootArea(check, options_.hostWindow).has_value();
        if (check) XCloseDisplay(check);
        if (!exists)
            throw PlatformError("sszek: there is no window " + hexId(options_.hostWindow) +
                                " on the display; pass the id of an existing window");
    }
    createWindow();
    acquireSurface();
    refreshNativeHandles();
    if (xDisplay_ && !options_.logicalSize)
        twipsPerPixel_ = x11::twipsPerPixelForDpi(x11::resourceDpi(xDisplay_));

    if (hosted() && xDisplay_) {
        // SDL selects nothing on a foreign window; the host's resizes and
        // exposures are all we want from it.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(xDisplay_, xWindow_, &attributes))
            XSelectInput(xDisplay_, xWindow_,
                         attributes.your_event_mask | StructureNotifyMask | ExposureMask);
        HostErrorGuard::window = xWindow_;
        HostErrorGuard::gone = false;
        HostErrorGuard::previous = XSetErrorHandler(&HostErrorGuard::handler);
        XFlush(xDisplay_);
    }
}

void SdlPlatform::refreshNativeHandles() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_.get(), &info) && info.subsystem == SDL_SYSWM_X11) {
        xDisplay_ = info.info.x11.display;
        xWindow_ = info.info.x11.window;
    }
}

SdlPlatform::~SdlPlatform() {
    if (hosted() && xDisplay_) {
        XSync(xDisplay_, False);
        XSetErrorHandler(HostErrorGuard::previous);
        HostErrorGuard::window = 0;
    }
    texture_.reset();
    renderer_.reset();
    window_.reset();
}

void SdlPlatform::createWindow() {
    SDL_Window* window = nullptr;
    switch (options_.mode) {
    case DisplayMode::FullScreen: {
        // One window over the bounding box of every monitor, outside the
        // window manager's reach (override-redirect), as screen savers are:
        // no frame, nothing stacked above it, no taskbar entry.
        fullScreenArea_ = unionOfDisplays();
        SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
        window = SDL_CreateWindow(options_.title.c_str(), fullScreenArea_.x, fullScreenArea_.y,
                                  fullScreenArea_.w, fullScreenArea_.h,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS |
                                      SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
        SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
        break;
    }
    case DisplayMode::Window:
        window = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, std::max(1, options_.windowSize.width),
                                  std::max(1, options_.windowSize.height),
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        break;
    case DisplayMode::Host:
        window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(
            static_cast<std::uintptr_t>(options_.hostWindow)));
        break;
    }
    if (!window)
        throw PlatformError("sszek: cannot create the saver's window (" + sdlError() +
                            "); check that the display accepts new windows");
    window_.reset(window);

    if (options_.logicalSize) {
        // The software renderer draws into the window's own surface, which
        // any window has, a host's foreign one included.
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
        if (!renderer_)
            throw PlatformError("sszek: cannot draw into the window (" + sdlError() +
                                "); check the display's visual");
        SDL_RenderSetLogicalSize(renderer_.get(), options_.logicalSize->width,
                                 options_.logicalSize->height);
        texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, options_.logicalSize->width,
                                         options_.logicalSize->height));
        if (!texture_)
            throw PlatformError("sszek: cannot make the preview's texture (" + sdlError() +
                                "); free some memory");
        SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeLinear);
    }
}

void SdlPlatform::acquireSurface() {
    if (renderer_) {
        const PixelSize size = *options_.logicalSize;
        shadow_.assign(static_cast<std::size_t>(size.width) * size.height, 0);
        frame_ = FrameBuffer{reinterpret_cast<std::uint8_t*>(shadow_.data()), size.width,
                             size.height, size.width * 4};
        direct_ = false;
        return;
    }
    surface_ = SDL_GetWindowSurface(window_.get());
    if (!surface_)
        throw PlatformError("sszek: cannot get the window's pixels (" + sdlError() +
                            "); check the display's visual");
    if (surface_->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(surface_)) {
        direct_ = true;
        shadow_.clear();
        frame_ = FrameBuffer{static_cast<std::uint8_t*>(surface_->pixels), surface_->w,
                             surface_->h, surface_->pitch};
    } else {
        direct_ = false;
        shadow_.assign(static_cast<std::size_t>(surface_->w) * surface_->h, 0);
        frame_ = FrameBuffer{reinterpret_cast<std::uint8_t*>(shadow_.data()), surface_->w,
                             surface_->h, surface_->w * 4};
    }
}

ScreenInfo SdlPlatform::screen() const {
    ScreenInfo info;
    info.size = PixelSize{frame_.width, frame_.height};
    info.twipsPerPixelX = twipsPerPixel_;
    info.twipsPerPixelY = twipsPerPixel_;
    return info;
}

PixelRect SdlPlatform::surfaceRootArea() const {
    if (options_.mode == DisplayMode::FullScreen)
        return PixelRect{fullScreenArea_.x, fullScreenArea_.y, fullScreenArea_.w, fullScreenArea_.h};
    if (xDisplay_) {
        if (auto area = x11::windowRootArea(xDisplay_, xWindow_)) return *area;
    }
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_.get(), &x, &y);
    SDL_GetWindowSize(window_.get(), &w, &h);
    return PixelRect{x, y, w, h};
}

std::optional<Image> SdlPlatform::readDesktop() {
    if (!xDisplay_) return std::nullopt;
    std::optional<Image> desktop;
    // Under a host our window already hides the desktop: the host's own
    // screenshot is the picture of it, the root only a last resort.
    if (hosted()) desktop = x11::readHostScreenshot(xDisplay_, xWindow_);
    if (!desktop) desktop = x11::readRootWindow(xDisplay_);
    if (!desktop) return std::nullopt;
    // A preview shows the whole desktop shrunk to its small screen; otherwise
    // the surface shows the part of the desktop it covers.
    if (options_.logicalSize) return x11::scaleImage(*desktop, *options_.logicalSize);
    Image part = x11::cropImage(*desktop, surfaceRootArea());
    if (part.empty()) return std::nullopt;
    return part;
}

void SdlPlatform::pushWholeFrame() {
    PixelRect all{0, 0, frame_.width, frame_.height};
    bool wasShown = std::exchange(shown_, true);
    present(std::span<const PixelRect>(&all, 1));
    shown_ = wasShown;
}

void SdlPlatform::grabInput() {
    if (!xDisplay_) {
        SDL_SetWindowKeyboardGrab(window_.get(), SDL_TRUE);
        return;
    }
    // The surface must have the keys from the start, without a click, and an
    // override-redirect window gets no focus from the window manager. Another
    // client may hold a grab for a moment (a menu), so try for a little while.
    XSetInputFocus(xDisplay_, xWindow_, RevertToParent, CurrentTime);
    bool keyboard = false, pointer = false;
    for (int attempt = 0; attempt < 20 && !(keyboard && pointer); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!keyboard)
            keyboard = XGrabKeyboard(xDisplay_, xWindow_, True, GrabModeAsync, GrabModeAsync,
                                     CurrentTime) == GrabSuccess;
        if (!pointer)
            pointer = XGrabPointer(xDisplay_, xWindow_, True,
                                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                   GrabModeAsync, GrabModeAsync, None, None,
                                   CurrentTime) == GrabSuccess;
    }
    XFlush(xDisplay_);
}

void SdlPlatform::show() {
    if (hosted()) {
        shown_ = true;
        pushWholeFrame();
        return;
    }
    SDL_ShowWindow(window_.get());
    SDL_RaiseWindow(window_.get());
    refreshNativeHandles();
    if (options_.mode == DisplayMode::FullScreen) grabInput();
    shown_ = true;
    pushWholeFrame();

    // A window that appears under a resting pointer gets one move at the
    // pointer's place; the saver only records that one.
    int globalX = 0, globalY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    PixelRect area = surfaceRootArea();
    int x = globalX - area.x, y = globalY - area.y;
    if (x < 0 || y < 0 || x >= area.width || y >= area.height) return;
    if (renderer_) {
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(renderer_.get(), x, y, &lx, &ly);
        x = std::clamp(static_cast<int>(lx), 0, frame_.width - 1);
        y = std::clamp(static_cast<int>(ly), 0, frame_.height - 1);
    }
    queueMove(x, y);
}

FrameBuffer SdlPlatform::frameBuffer() { return frame_; }

void SdlPlatform::present(std::span<const PixelRect> damage) {
    std::vector<SDL_Rect> rects;
    rects.reserve(damage.size());
    for (const PixelRect& r : damage) {
        int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        int x1 = std::min(r.x + r.width, frame_.width), y1 = std::min(r.y + r.height, frame_.height);
        if (x1 > x0 && y1 > y0) rects.push_back(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
    }
    if (rects.empty()) return;

    if (renderer_) {
        for (const SDL_Rect& r : rects) {
            const std::uint8_t* from = frame_.pixels + static_cast<std::ptrdiff_t>(r.y) * frame_.stride + r.x * 4;
            SDL_UpdateTexture(texture_.get(), &r, from, frame_.stride);
        }
        if (!shown_) return;
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer_.get());
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
        SDL_RenderPresent(renderer_.get());
        return;
    }
    if (!direct_) {
        for (const SDL_Rect& r : rects) {
            const std::uint8_t* from = frame_.pixels + static_cast<std::ptrdiff_t>(r.y) * frame_.stride + r.x * 4;
            std::uint8_t* to = static_cast<std::uint8_t*>(surface_->pixels) +
                               static_cast<std::ptrdiff_t>(r.y) * surface_->pitch +
                               r.x * surface_->format->BytesPerPixel;
            if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, from, frame_.stride,
                              surface_->format->format, to, surface_->pitch);
            if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
        }
    }
    // Before the window is mapped there is nothing to send to; show() sends
    // the whole frame then.
    if (!shown_) return;
    SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(), static_cast<int>(rects.size()));
}

void SdlPlatform::queueMove(int x, int y) {
    // The pointer's place is news only when it changed: a window that comes
    // up under the pointer reports the same place twice (our move on show and
    // the window system's enter event).
    if (lastMove_ && lastMove_->first == x && lastMove_->second == y) return;
    lastMove_ = std::make_pair(x, y);
    queued_.push_back(InputEvent{InputKind::MouseMove, x, y});
}

void SdlPlatform::translate(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        queued_.push_back(InputEvent{InputKind::Close, 0, 0});
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            queued_.push_back(InputEvent{InputKind::Close, 0, 0});
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            PixelSize before{frame_.width, frame_.height};
            acquireSurface();
            if (PixelSize{frame_.width, frame_.height} != before)
                queued_.push_back(InputEvent{InputKind::Resized, frame_.width, frame_.height});
            else if (shown_)
                pushWholeFrame();
            break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
            // The frame is kept whole here, so the platform repaints what the
            // window system lost without bothering the runtime.
            if (shown_) pushWholeFrame();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEMOTION:
        if (!hosted()) queueMove(event.motion.x, event.motion.y);
        break;
    case SDL_KEYDOWN:
        if (!hosted()) queued_.push_back(InputEvent{InputKind::KeyDown, 0, 0});
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (!hosted())
            queued_.push_back(InputEvent{InputKind::ButtonDown, event.button.x, event.button.y});
        break;
    default:
        break;
    }
}

std::optional<InputEvent> SdlPlatform::waitInput(std::optional<std::chrono::milliseconds> timeout) {
    const bool forever = !timeout;
    const Clock::time_point deadline = Clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    for (;;) {
        if (signals_.caught() || HostErrorGuard::gone) {
            signals_.clear();
            HostErrorGuard::gone = false;
            queued_.clear();
            return InputEvent{InputKind::Close, 0, 0};
        }
        if (!queued_.empty()) {
            InputEvent next = queued_.front();
            queued_.pop_front();
            return next;
        }
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            translate(event);
        if (!queued_.empty() || signals_.caught() || HostErrorGuard::gone) continue;

        int waitMs = -1;
        if (!forever) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            waitMs = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
        }
        if (xDisplay_) {
            // Sleep in the X connection and the signal pipe together.
            XFlush(xDisplay_);
            if (XEventsQueued(xDisplay_, QueuedAlready) > 0) continue;
            pollfd fds[2] = {{ConnectionNumber(xDisplay_), POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
            int ready = ::poll(fds, 2, waitMs);
            if (ready == 0) return std::nullopt;
            if (ready < 0 && errno != EINTR) return std::nullopt;
        } else {
            // Other video drivers: SDL's own wait; a signal interrupts it.
            SDL_WaitEventTimeout(nullptr, waitMs);
        }
    }
}

void SdlPlatform::setPointerVisible(bool visible) {
    // Under a host the pointer is the host's business.
    if (hosted()) return;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlPlatform::messageBox(std::string_view title, std::string_view text) {
    if (!showMessageBox(title, text)) std::cout << title << ": " << text << std::endl;
}

}  // namespace

std::unique_ptr<Platform> openSdlPlatform(const DisplayOptions& options) {
    return std::make_unique<SdlPlatform>(options);
}

}  // namespace sszek::platform
