// A host's window that goes away, at any moment, is the host's "stop": the
// X back end ends the show with a Close, and what it still asks of the
// server about that window and what it made for it (its GC) fails quietly.
// Any other X error still reaches the handler that was there.
#include "platform/display.h"
#include "platform/x11/x11_errors.h"
#include "platform/x11/x11_window_gc.h"

#include "x11_fixture.h"

#include <functional>

namespace {

using namespace sszek::platform;
using namespace std::chrono_literals;
using sszek::test::XServerTest;

class HostWindowGone : public XServerTest {
protected:
    static void presentAll(Platform& p) {
        const FrameBuffer fb = p.frameBuffer();
        const PixelRect all{0, 0, fb.width, fb.height};
        p.present(std::span<const PixelRect>(&all, 1));
    }
    // Whether the platform says Close within a generous limit; other events
    // are handled as the runtime would (a new size: a new frame).
    static bool closes(Platform& p) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            const auto e = p.waitInput(200ms);
            if (e && e->kind == InputKind::Close) return true;
            if (e && e->kind == InputKind::Resized) presentAll(p);
        }
        return false;
    }
    void burstOfResizes(Window window, int count) const {
        for (int i = 0; i < count; ++i) XResizeWindow(dpy(), window, 50 + i * 7 % 500, 40 + i * 11 % 400);
        XFlush(dpy());
    }
};

// Errors that reach the handler that was there before the window was watched.
std::vector<int> passedOn;
int recordPassedOn(Display*, XErrorEvent* error) {
    passedOn.push_back(error->error_code);
    return 0;
}

TEST_F(HostWindowGone, OnlyErrorsItsEndExplainsAreSwallowed) {
    passedOn.clear();
    const XErrorHandler before = XSetErrorHandler(&recordPassedOn);
    const Window host = makeWindow(0, 0, 100, 100);
    const Window other = makeWindow(0, 0, 10, 10);
    x11::watchForeignWindow(dpy(), host);
    XDestroyWindow(dpy(), host);
    XDestroyWindow(dpy(), other);
    {
        // Asked for the window that just went: never made, and freed.
        x11::WindowGc gc(dpy(), host);
        XSetForeground(dpy(), gc.get(), 1);
        XFillRectangle(dpy(), host, gc.get(), 0, 0, 10, 10);
    }
    XSync(dpy(), False);
    EXPECT_TRUE(x11::foreignWindowGone());
    EXPECT_TRUE(passedOn.empty()) << passedOn.size() << " errors about the host's window were passed on";

    // The same faults on a window nobody watches are real ones.
    { x11::WindowGc gc(dpy(), other); }
    XSync(dpy(), False);
    EXPECT_EQ(passedOn, (std::vector<int>{BadDrawable, BadGC}));
    x11::unwatchForeignWindow();
    XSetErrorHandler(before);
}

struct GoneCase {
    const char* name;
    bool preview;  // a host's small preview, scaled
    // What happens before the window goes: the platform opened and, when
    // true, shown with a frame presented.
    bool shown;
    int resizesBefore;    // followed before the window goes
    int resizesInFlight;  // sent together with its end
};

class WhenTheWindowGoes : public HostWindowGone, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(WhenTheWindowGoes, TheShowEndsWithAClose) {
    const GoneCase c = GetParam();
    const Window host = makeWindow(0, 0, 320, 240);
    DisplayOptions options;
    options.mode = DisplayMode::Host;
    options.hostWindow = host;
    if (c.preview) options.hostLogicalSize = [](PixelSize) -> std::optional<PixelSize> { return PixelSize{640, 480}; };
    auto platform = openDisplay(options);
    ASSERT_GT(platform->screen().size.width, 0);
    if (c.shown) {
        platform->show();
        presentAll(*platform);
    }
    if (c.resizesBefore > 0) {
        burstOfResizes(host, c.resizesBefore);
        XSync(dpy(), False);
        // Followed, and drawn at the new size.
        while (auto e = platform->waitInput(300ms))
            if (e->kind == InputKind::Resized) presentAll(*platform);
    }
    burstOfResizes(host, c.resizesInFlight);
    XDestroyWindow(dpy(), host);
    XSync(dpy(), False);
    if (!c.shown) platform->show();
    // The runtime may compose and present once more before it looks at the
    // input; nothing of that reaches the window, and nothing fails.
    presentAll(*platform);
    EXPECT_TRUE(closes(*platform));
    presentAll(*platform);
    platform.reset();
    XSync(dpy(), False);
}

INSTANTIATE_TEST_SUITE_P(HostWindowGone, WhenTheWindowGoes,
                         ::testing::Values(GoneCase{"BeforeItShows", false, false, 0, 0},
                                           GoneCase{"OnceItShows", false, true, 0, 0},
                                           GoneCase{"AmidABurstOfResizes", false, true, 0, 300},
                                           GoneCase{"AfterResizesWereFollowed", false, true, 50, 0},
                                           GoneCase{"APreviewAmidABurstOfResizes", true, true, 20, 300}),
                         [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

// Gone between the check that the window exists and the first look at its
// pixels: the platform still opens, and its first look at the input ends it.
TEST_F(HostWindowGone, WhileThePlatformOpensTheShowEndsWithAClose) {
    for (bool preview : {false, true}) {
        const Window host = makeWindow(0, 0, 320, 240);
        DisplayOptions options;
        options.mode = DisplayMode::Host;
        options.hostWindow = host;
        // Asked once the window is found, before anything is drawn.
        options.hostLogicalSize = [&](PixelSize) -> std::optional<PixelSize> {
            XDestroyWindow(dpy(), host);
            XSync(dpy(), False);
            if (!preview) return std::nullopt;
            return PixelSize{640, 480};
        };
        auto platform = openDisplay(options);
        EXPECT_EQ(platform->screen().size, preview ? (PixelSize{640, 480}) : (PixelSize{320, 240}));
        platform->show();
        presentAll(*platform);
        EXPECT_TRUE(closes(*platform)) << (preview ? "preview" : "window");
        platform.reset();
        XSync(dpy(), False);
    }
}

}  // namespace
