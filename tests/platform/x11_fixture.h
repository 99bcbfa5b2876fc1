// A private X server shared by the tests of one suite, and a few Xlib helpers
// to paint and create windows on it.
#pragma once

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "support/xvfb.h"

namespace sszek::test {

struct XDisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using XDisplayPtr = std::unique_ptr<Display, XDisplayCloser>;

class XServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<Xvfb>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(server_->running()) << server_->problem();
        display_.reset(XOpenDisplay(server_->display().c_str()));
        ASSERT_TRUE(display_) << "cannot connect to " << server_->display();
    }

    Display* dpy() const { return display_.get(); }
    Window root() const { return DefaultRootWindow(display_.get()); }
    static Xvfb& server() { return *server_; }

    unsigned long pixelOf(std::uint32_t rgb) const {
        XColor colour{};
        colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
        colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
        colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
        XAllocColor(dpy(), DefaultColormap(dpy(), DefaultScreen(dpy())), &colour);
        return colour.pixel;
    }

    void fill(Drawable d, std::uint32_t rgb, int x, int y, int w, int h) const {
        GC gc = XCreateGC(dpy(), d, 0, nullptr);
        XSetForeground(dpy(), gc, pixelOf(rgb));
        XFillRectangle(dpy(), d, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XFreeGC(dpy(), gc);
        XSync(dpy(), False);
    }

    // A mapped top-level window at a known place (no window manager runs).
    Window makeWindow(int x, int y, int w, int h) const {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = pixelOf(0x000000);
        Window w0 =
            XCreateWindow(dpy(), root(), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapWindow(dpy(), w0);
        XSync(dpy(), False);
        return w0;
    }

private:
    static inline std::unique_ptr<Xvfb> server_;
    XDisplayPtr display_;
};

}  // namespace sszek::test
