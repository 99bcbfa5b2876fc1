// Helpers for the hosting tests: a host window of our own and measuring what
// sszek drew; children and folders come from tests/support.
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sszek::test {

inline constexpr std::uint32_t kDarkBlue = 0x000040;  // the surface, 0x00RRGGBB

inline std::string sszekPath() { return std::string(SSZEK_BIN_DIR) + "/sszek"; }

struct XDisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// A plain top-level window at (0, 0) of the root, as a host's window would
// be, with a green background so that anything left unpainted shows.
class HostWindow {
public:
    static constexpr std::uint32_t kBackground = 0x00FF00;

    HostWindow(int width, int height) : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        Display* d = display_.get();
        XSetWindowAttributes a{};
        a.background_pixel = kBackground;
        a.override_redirect = True;
        window_ = XCreateWindow(d, DefaultRootWindow(d), 0, 0, width, height, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
        XMapRaised(d, window_);
        XSync(d, False);
    }
    ~HostWindow() {
        if (display_ && window_) XDestroyWindow(display_.get(), window_);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool ok() const { return display_ && window_; }
    unsigned long id() const { return window_; }
    void resize(int width, int height) {
        XResizeWindow(display_.get(), window_, width, height);
        XSync(display_.get(), False);
    }
    // `count` sizes, sent together as one burst of requests and not waited
    // for, as a dialog dragged by its corner sends them; the last one is
    // `last`.
    void resizeBurst(int count, int seed, std::pair<int, int> last) {
        for (int i = 1; i < count; ++i)
            XResizeWindow(display_.get(), window_, 100 + (seed + i * 37) % 900, 80 + (seed + i * 53) % 680);
        XResizeWindow(display_.get(), window_, last.first, last.second);
        XFlush(display_.get());
    }
    // In the same stream as what came before.
    void destroy() {
        XDestroyWindow(display_.get(), window_);
        XSync(display_.get(), False);
        window_ = 0;
    }
    // Whether another client (sszek) follows the window's changes.
    bool followed() const {
        XWindowAttributes a{};
        return XGetWindowAttributes(display_.get(), window_, &a) && (a.all_event_masks & StructureNotifyMask);
    }

private:
    std::unique_ptr<Display, XDisplayCloser> display_;
    Window window_ = 0;
};

// The box around everything that is not the surface's dark blue inside
// (0, 0, w, h) of a screenshot; nullopt when there is nothing.
struct Box {
    int left, top, right, bottom;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// The first line of text from the top: the band of rows, starting at the
// first one that holds anything but dark blue, up to the next all-blue row.
inline std::optional<Box> firstTextLine(const Screenshot& shot, int w, int h) {
    auto rowHasInk = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (shot.pixel(x, y) != kDarkBlue) return true;
        return false;
    };
    int top = 0;
    while (top < h && !rowHasInk(top)) ++top;
    if (top == h) return std::nullopt;
    int bottom = top;
    while (bottom + 1 < h && rowHasInk(bottom + 1)) ++bottom;
    Box box{w, top, -1, bottom};
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < w; ++x)
            if (shot.pixel(x, y) != kDarkBlue) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
            }
    return box;
}

}  // namespace sszek::test
