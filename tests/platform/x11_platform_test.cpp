/*
 * Opens the X back end against a live X server in full-screen, window and host mode, and checks
 * what comes out: screenshots, window properties and the events that waitInput hands back. The
 * test keeps its own connection, dpy(), and through it plays the user, the window manager or the
 * host. The platform talks to the server separately, so requests made on dpy() are followed by
 * XSync to be done before the platform is asked about them. A typical test opens the platform,
 * fills the frame buffer, shows and presents, then compares a screenshot; after a Resized it must
 * fetch the frame buffer again.
 */
#include "platform/display.h"
#include "platform/end_signals.h"

#include "end_signal_child.h"
#include "x11_fixture.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace sszek::platform;
using namespace std::chrono_literals;
using sszek::test::run;
using sszek::test::sendEndSignalToWait;
using sszek::test::WaitEnd;
using sszek::test::XServerTest;

// Adds helpers that work on any Platform; the server and the test's own connection come from
// XServerTest. next and drain both consume events, so what one of them has skipped or collected
// cannot be waited for later.
class RealPlatform : public XServerTest {
protected:
    // Paints r in one 0x00RRGGBB colour. The stride is applied before the cast to 32-bit pixels,
    // so rows may be padded. Nothing is clipped: r must lie inside the frame.
    static void fillFrame(const FrameBuffer& fb, std::uint32_t rgb, PixelRect r) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(fb.pixels + static_cast<std::ptrdiff_t>(y) * fb.stride);
            for (int x = r.x; x < r.x + r.width; ++x) row[x] = rgb;
        }
    }
    static void presentAll(Platform& p) {
        // Asked for anew at each call, so that after a resize the rectangle has the new frame's
        // size.
        FrameBuffer fb = p.frameBuffer();
        PixelRect all{0, 0, fb.width, fb.height};
        p.present(std::span<const PixelRect>(&all, 1));
    }
    // The next event of `kind`, skipping others, within a generous limit.
    static std::optional<InputEvent> next(Platform& p, InputKind kind) {
        auto end = std::chrono::steady_clock::now() + 10s;
        // The limit is looked at only between waits, so a failing call can last up to about half a
        // second beyond the ten.
        while (std::chrono::steady_clock::now() < end) {
            auto e = p.waitInput(500ms);
            if (e && e->kind == kind) return e;
        }
        return std::nullopt;
    }
    // Collects events until none comes for 300 ms; each event starts that wait again. It is also
    // how a test lets the platform do its work inside waitInput, with the result thrown away.
    static std::vector<InputEvent> drain(Platform& p) {
        std::vector<InputEvent> events;
        while (auto e = p.waitInput(300ms)) events.push_back(*e);
        return events;
    }
};

TEST_F(RealPlatform, FullScreenCoversTheScreenAndShowsWhatIsPresented) {
    auto platform = openDisplay(DisplayOptions{});
    ScreenInfo screen = platform->screen();
    EXPECT_EQ(screen.size, (PixelSize{640, 480}));
    // 96 DPI: 1440 twips an inch / 96 pixels an inch = 15.
    EXPECT_DOUBLE_EQ(screen.twipsPerPixelX, 15.0);
    EXPECT_DOUBLE_EQ(screen.twipsPerPixelY, 15.0);

    FrameBuffer fb = platform->frameBuffer();
    ASSERT_EQ(fb.width, 640);
    ASSERT_EQ(fb.height, 480);
    fillFrame(fb, 0x000040, {0, 0, 640, 480});
    fillFrame(fb, 0xFF8000, {100, 50, 20, 10});
    // Composed before the window is mapped: show() must put it up.
    presentAll(*platform);
    platform->show();
    auto shot = server().screenshot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->uniform(0, 0, 100, 480, 0x000040));
    EXPECT_EQ(shot->pixel(100, 50), 0xFF8000u);
    // The rectangle starts at 100,50 and is 20x10, so 119,59 is its last pixel and 120,59 the
    // first one to its right.
    EXPECT_EQ(shot->pixel(119, 59), 0xFF8000u);
    EXPECT_EQ(shot->pixel(120, 59), 0x000040u);
    EXPECT_EQ(shot->pixel(639, 479), 0x000040u);

    // Only the damaged rectangle is sent.
    fillFrame(fb, 0x00FF00, {0, 0, 640, 480});
    // The whole frame is green by now, but only columns 200 to 249 and rows 100 to 139 are
    // declared damaged. The pixels at 199 and 250 must therefore still show the blue presented
    // earlier.
    PixelRect damage{200, 100, 50, 40};
    platform->present(std::span<const PixelRect>(&damage, 1));
    shot = server().screenshot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->uniform(200, 100, 50, 40, 0x00FF00));
    EXPECT_EQ(shot->pixel(199, 100), 0x000040u);
    EXPECT_EQ(shot->pixel(250, 139), 0x000040u);
}

TEST_F(RealPlatform, WhatAnotherWindowUncoversIsPaintedAgainFromTheKeptFrame) {
    auto platform = openDisplay(DisplayOptions{});
    // White appears nowhere in the frame, so an uncovered area that got only the window's
    // background could not pass for the kept frame.
    platform->setBackground(0xFFFFFF);
    platform->show();
    FrameBuffer fb = platform->frameBuffer();
    fillFrame(fb, 0x000040, {0, 0, 640, 480});
    fillFrame(fb, 0xFF8000, {300, 200, 8, 8});
    presentAll(*platform);
    // Lets the events of the first mapping run out, so that the repaint checked below is the one
    // the cover caused.
    drain(*platform);
    // Another window over part of it, gone again: the server forgets what
    // was under it and asks for it.
    Window cover = makeWindow(250, 150, 200, 150);
    XUnmapWindow(dpy(), cover);
    XSync(dpy(), False);
    // Nothing is presented after the cover goes. The platform has to repaint from its own copy
    // while it waits for input here.
    drain(*platform);
    auto shot = server().screenshot();
    ASSERT_TRUE(shot);
    // The cover took columns 250 to 449 and rows 150 to 299. This strip is its left 50 columns,
    // ending just before the orange mark at 300,200.
    EXPECT_TRUE(shot->uniform(250, 150, 50, 150, 0x000040))
        << "the uncovered part shows 0x" << std::hex << shot->pixel(250, 150);
    EXPECT_TRUE(shot->uniform(300, 200, 8, 8, 0xFF8000));
    XDestroyWindow(dpy(), cover);
    XSync(dpy(), False);
}

TEST_F(RealPlatform, DesktopIsReadBeforeTheSurfaceHidesIt) {
    fill(root(), 0x204060, 0, 0, 640, 480);
    // A single pixel off the diagonal: a picture with its axes swapped or shifted by one would not
    // have it at 3,4.
    fill(root(), 0xFFFFFF, 3, 4, 1, 1);
    auto platform = openDisplay(DisplayOptions{});
    auto desktop = platform->readDesktop();
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->width, 640);
    EXPECT_EQ(desktop->height, 480);
    EXPECT_EQ(desktop->at(3, 4), 0xFFFFFFu);
    EXPECT_EQ(desktop->at(4, 4), 0x204060u);
}

TEST_F(RealPlatform, AKeptDesktopIsTheScreenBeforeTheSurfaceCoveredIt) {
    fill(root(), 0x204060, 0, 0, 640, 480);
    fill(root(), 0xFFFFFF, 3, 4, 1, 1);
    auto platform = openDisplay(DisplayOptions{});
    // Only the keeping happens here; the picture itself is asked for further down, through the
    // returned function.
    auto reader = platform->keepDesktop();
    // What changes on the screen after the desktop was kept is not in it:
    // the root painted over, then our own window shown over everything.
    fill(root(), 0x00FF00, 0, 0, 640, 480);
    platform->setBackground(0x000040);
    platform->show();
    fillFrame(platform->frameBuffer(), 0x000040, {0, 0, 640, 480});
    presentAll(*platform);
    XSync(dpy(), False);
    auto shot = server().screenshot();
    ASSERT_TRUE(shot);
    ASSERT_TRUE(shot->uniform(0, 0, 640, 480, 0x000040)) << "the surface does not cover the screen";
    // Called once the surface is known to cover everything. A reader that looked at the screen
    // only now would return 0x000040, and one that looked after the root was repainted would
    // return green.
    auto desktop = reader();
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->width, 640);
    EXPECT_EQ(desktop->height, 480);
    EXPECT_EQ(desktop->at(3, 4), 0xFFFFFFu);
    EXPECT_EQ(desktop->at(4, 4), 0x204060u);
    EXPECT_EQ(desktop->at(639, 479), 0x204060u);
}

TEST_F(RealPlatform, RestingPointerGivesExactlyOneMoveOnShow) {
    ASSERT_EQ(run({"xdotool", "mousemove", "100", "120"}), 0);
    auto platform = openDisplay(DisplayOptions{});
    platform->setPointerVisible(false);
    platform->show();
    // Waits for quiet rather than for the first move, so that a second move would be counted too.
    auto events = drain(*platform);
    int moves = 0;
    for (const auto& e : events) {
        if (e.kind != InputKind::MouseMove) continue;
        ++moves;
        EXPECT_EQ(e.x, 100);
        EXPECT_EQ(e.y, 120);
    }
    EXPECT_EQ(moves, 1);
}

TEST_F(RealPlatform, InputArrivesWithoutAClick) {
    ASSERT_EQ(run({"xdotool", "mousemove", "10", "10"}), 0);
    auto platform = openDisplay(DisplayOptions{});
    platform->show();
    // Takes away the move that showing the window gives for the resting pointer. Otherwise the
    // MouseMove case below would be handed 10,10 instead of 11,10.
    drain(*platform);
    // The order matters: the click is expected at 11,10, where the case before it left the
    // pointer. Keys are expected to carry 0,0.
    struct Case {
        std::vector<std::string> command;
        InputKind kind;
        int x, y;
    } cases[] = {
        {{"xdotool", "key", "Shift_L"}, InputKind::KeyDown, 0, 0},
        {{"xdotool", "key", "Control_R"}, InputKind::KeyDown, 0, 0},
        {{"xdotool", "key", "a"}, InputKind::KeyDown, 0, 0},
        {{"xdotool", "mousemove", "11", "10"}, InputKind::MouseMove, 11, 10},
        {{"xdotool", "click", "1"}, InputKind::ButtonDown, 11, 10},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.command), 0);
        // Skips whatever else the commands so far have given rise to, so each case looks only for
        // its own kind.
        auto e = next(*platform, c.kind);
        ASSERT_TRUE(e) << c.command[1] << " " << c.command[2];
        EXPECT_EQ(e->x, c.x) << c.command[2];
        EXPECT_EQ(e->y, c.y) << c.command[2];
    }
}

// The mapped top-level window named `title` (no window manager runs, so the
// clients' own windows are the root's children).
Window windowTitled(Display* d, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Lists direct children of the root only; a window manager that put clients into frames of its
    // own would hide them from this search.
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a{};
        if (XFetchName(d, children[i], &name) && name) {
            // IsViewable leaves out a window that has the title but is not mapped yet.
            if (title == name && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// Returns an empty string when the property is missing or is not of type UTF8_STRING. The length
// asked for is in units of four bytes, so a value is cut after 4096 bytes.
std::string utf8Property(Display* d, Window w, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 1024, False, XInternAtom(d, "UTF8_STRING", False),
                           &type, &format, &items, &after, &data) == Success &&
        data) {
        value.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    return value;
}

// An ordinary 320x200 window, shown and settled, and its id (0: not found).
std::pair<std::unique_ptr<Platform>, Window> shownWindow(Display* d) {
    DisplayOptions options;
    options.mode = DisplayMode::Window;
    options.windowSize = {320, 200};
    auto platform = openDisplay(options);
    platform->show();
    // Mapping and its events must be over before the search by title, which finds viewable windows
    // only.
    while (platform->waitInput(300ms)) {
    }
    return {std::move(platform), windowTitled(d, "SCRNSAVE:ZEK")};
}

TEST_F(RealPlatform, AWindowIsCentredNamedForTheWindowManagerAndClosedByIt) {
    auto [platform, w] = shownWindow(dpy());
    ASSERT_NE(w, 0u) << "no mapped window with the title WM_NAME \"SCRNSAVE:ZEK\"";
    EXPECT_EQ(utf8Property(dpy(), w, "_NET_WM_NAME"), "SCRNSAVE:ZEK");
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(dpy(), w, &hint));
    EXPECT_STREQ(hint.res_name, "sszek");
    EXPECT_STREQ(hint.res_class, "Sszek");
    XFree(hint.res_name);
    XFree(hint.res_class);
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(dpy(), w, &a));
    // 160 and 140 on the 640x480 screen. With no window manager to move it, the window stays where
    // the platform put it.
    EXPECT_EQ(a.x, (640 - 320) / 2);
    EXPECT_EQ(a.y, (480 - 200) / 2);
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 200);
    EXPECT_FALSE(a.override_redirect) << "an ordinary window is the window manager's";

    // The window manager's close button.
    const Atom protocols = XInternAtom(dpy(), "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(dpy(), "WM_DELETE_WINDOW", False);
    Atom* offered = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(dpy(), w, &offered, &count));
    EXPECT_NE(std::find(offered, offered + count, deleteWindow), offered + count) << "WM_DELETE_WINDOW not offered";
    XFree(offered);
    // The message a window manager sends for its close button: WM_PROTOCOLS as the type, with the
    // protocol's atom and a time as 32-bit items, which Xlib keeps in longs.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = w;
    close.xclient.message_type = protocols;
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(deleteWindow);
    close.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(dpy(), w, False, NoEventMask, &close);
    XSync(dpy(), False);
    EXPECT_TRUE(next(*platform, InputKind::Close)) << "no Close after WM_DELETE_WINDOW";
}

TEST_F(RealPlatform, AWindowThatTheUserResizesHasANewFrame) {
    auto [platform, w] = shownWindow(dpy());
    ASSERT_NE(w, 0u);
    XResizeWindow(dpy(), w, 400, 300);
    XSync(dpy(), False);
    // The new size is taken up while the platform waits for input, so the size and frame are
    // looked at only after this event.
    auto resized = next(*platform, InputKind::Resized);
    ASSERT_TRUE(resized);
    EXPECT_EQ(platform->screen().size, (PixelSize{400, 300}));
    FrameBuffer fb = platform->frameBuffer();
    ASSERT_EQ(fb.width, 400);
    ASSERT_EQ(fb.height, 300);
    fillFrame(fb, 0x808000, {0, 0, 400, 300});
    // A mark in the very last pixel shows that the new frame reaches the window's far corner and
    // is not cut at the old 320x200.
    fillFrame(fb, 0x00FFFF, {399, 299, 1, 1});
    presentAll(*platform);
    auto shot = server().screenshot();
    ASSERT_TRUE(shot);
    XWindowAttributes a{};
    // Screenshots are in root coordinates, so the window's position has to be added to those of
    // the frame.
    ASSERT_TRUE(XGetWindowAttributes(dpy(), w, &a));
    EXPECT_TRUE(shot->uniform(a.x, a.y, 399, 299, 0x808000));
    EXPECT_EQ(shot->pixel(a.x + 399, a.y + 299), 0x00FFFFu);
}

TEST_F(RealPlatform, SignalsWakeABlockedWaitAsClose) {
    // Each signal gets a display of its own: the helper receives a function and opens the platform
    // itself.
    for (int sig : {SIGHUP, SIGTERM, SIGINT})
        EXPECT_EQ(sendEndSignalToWait([] { return openDisplay(DisplayOptions{}); }, sig), WaitEnd::Close)
            << "signal " << sig;
}

TEST_F(RealPlatform, HostWindowIsDrawnIntoAndFollowed) {
    Window host = makeWindow(50, 40, 200, 150);
    DisplayOptions options;
    options.mode = DisplayMode::Host;
    options.hostWindow = host;
    auto platform = openDisplay(options);
    EXPECT_EQ(platform->screen().size, (PixelSize{200, 150}));
    FrameBuffer fb = platform->frameBuffer();
    fillFrame(fb, 0x000040, {0, 0, 200, 150});
    platform->show();
    presentAll(*platform);
    auto shot = server().screenshot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->uniform(50, 40, 200, 150, 0x000040));

    // Input belongs to the host.
    ASSERT_EQ(run({"xdotool", "mousemove", "100", "100", "key", "a", "click", "1"}), 0);
    // Moves, keys and clicks over the host's window must not come out as events; a Resized is the
    // one kind let through.
    for (const auto& e : drain(*platform)) EXPECT_EQ(e.kind, InputKind::Resized);

    XResizeWindow(dpy(), host, 300, 200);
    XSync(dpy(), False);
    auto resized = next(*platform, InputKind::Resized);
    ASSERT_TRUE(resized);
    // A Resized carries the new width in x and the new height in y.
    EXPECT_EQ(resized->x, 300);
    EXPECT_EQ(resized->y, 200);
    EXPECT_EQ(platform->screen().size, (PixelSize{300, 200}));
    fb = platform->frameBuffer();
    ASSERT_EQ(fb.width, 300);
    fillFrame(fb, 0xC0C0C0, {0, 0, 300, 200});
    presentAll(*platform);
    shot = server().screenshot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->uniform(50, 40, 300, 200, 0xC0C0C0));
    // The platform goes first, while the host's window still exists; the window is the test's own
    // to destroy.
    platform.reset();
    XDestroyWindow(dpy(), host);
    XSync(dpy(), False);
}

TEST_F(RealPlatform, HostDesktopIsTheHostsScreenshotUnderTheWindow) {
    Window host = makeWindow(100, 50, 64, 32);
    int depth = DefaultDepth(dpy(), DefaultScreen(dpy()));
    Pixmap shot = XCreatePixmap(dpy(), root(), 640, 480, static_cast<unsigned>(depth));
    fill(shot, 0x101010, 0, 0, 640, 480);
    // The picture is as large as the root, so the window's part begins at 100,50. The marks at
    // 100,50 and 163,81 must come out at 0,0 and 63,31, the two corners of the 64x32 window.
    fill(shot, 0xFF0000, 100, 50, 1, 1);
    fill(shot, 0x00FF00, 163, 81, 1, 1);
    Atom property = XInternAtom(dpy(), "_SCREENSAVER_SCREENSHOT", False);
    // Xlib takes items of format 32 as longs, and a Pixmap id is one, so its address can be passed
    // as it is. The property holds just the id: the pixmap must live until the platform is done
    // with it.
    XChangeProperty(dpy(), host, property, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&shot), 1);
    XSync(dpy(), False);

    DisplayOptions options;
    options.mode = DisplayMode::Host;
    options.hostWindow = host;
    auto platform = openDisplay(options);
    auto desktop = platform->readDesktop();
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->width, 64);
    EXPECT_EQ(desktop->height, 32);
    EXPECT_EQ(desktop->at(0, 0), 0xFF0000u);
    EXPECT_EQ(desktop->at(63, 31), 0x00FF00u);
    EXPECT_EQ(desktop->at(1, 0), 0x101010u);
    platform.reset();
    XFreePixmap(dpy(), shot);
    XDestroyWindow(dpy(), host);
    XSync(dpy(), False);
}

TEST_F(RealPlatform, HostDesktopIsTheScreenshotOfTheWindowAloneWhereItIsTheWindowsSize) {
    // As xscreensaver hands each monitor's window a picture of the desktop
    // under that window only: a window away from the root's corner.
    Window host = makeWindow(320, 200, 64, 32);
    int depth = DefaultDepth(dpy(), DefaultScreen(dpy()));
    // As large as the window, not the root. Cutting it at the window's place, 320,200, would fall
    // wholly outside it, so its own corner has to count as the window's.
    Pixmap shot = XCreatePixmap(dpy(), root(), 64, 32, static_cast<unsigned>(depth));
    fill(shot, 0x101010, 0, 0, 64, 32);
    fill(shot, 0xFF0000, 0, 0, 1, 1);
    fill(shot, 0x00FF00, 63, 31, 1, 1);
    Atom property = XInternAtom(dpy(), "_SCREENSAVER_SCREENSHOT", False);
    XChangeProperty(dpy(), host, property, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&shot), 1);
    XSync(dpy(), False);

    DisplayOptions options;
    options.mode = DisplayMode::Host;
    options.hostWindow = host;
    auto platform = openDisplay(options);
    auto desktop = platform->readDesktop();
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->width, 64);
    EXPECT_EQ(desktop->height, 32);
    EXPECT_EQ(desktop->at(0, 0), 0xFF0000u);
    EXPECT_EQ(desktop->at(63, 31), 0x00FF00u);
    EXPECT_EQ(desktop->at(1, 0), 0x101010u);
    platform.reset();
    XFreePixmap(dpy(), shot);
    XDestroyWindow(dpy(), host);
    XSync(dpy(), False);
}

TEST_F(RealPlatform, LogicalSizeIsScaledIntoASmallWindow) {
    Window host = makeWindow(0, 0, 320, 240);
    DisplayOptions options;
    options.mode = DisplayMode::Host;
    options.hostWindow = host;
    options.hostLogicalSize = [](PixelSize window) -> std::optional<PixelSize> {
        // The function is given the real size of the host's window and answers with the size the
        // show is to believe in.
        EXPECT_EQ(window, (PixelSize{320, 240}));
        return PixelSize{640, 480};
    };
    auto platform = openDisplay(options);
    EXPECT_EQ(platform->screen().size, (PixelSize{640, 480}));
    // The scaling does not enter here: the show sees an ordinary 96 DPI screen of 640x480.
    EXPECT_DOUBLE_EQ(platform->screen().twipsPerPixelX, 15.0);
    FrameBuffer fb = platform->frameBuffer();
    ASSERT_EQ(fb.width, 640);
    fillFrame(fb, 0xFF0000, {0, 0, 320, 480});
    fillFrame(fb, 0x0000FF, {320, 0, 320, 480});
    platform->show();
    presentAll(*platform);
    auto shot = server().screenshot();
    ASSERT_TRUE(shot);
    // At half size the seam falls on x = 160. Ten columns on either side are left unchecked, as
    // scaling may blend the two colours there.
    EXPECT_TRUE(shot->uniform(0, 0, 150, 240, 0xFF0000));
    EXPECT_TRUE(shot->uniform(170, 0, 150, 240, 0x0000FF));
    EXPECT_EQ(shot->pixel(330, 10), 0u);  // outside the host window
    platform.reset();
    XDestroyWindow(dpy(), host);
    XSync(dpy(), False);
}

TEST_F(RealPlatform, DpiSettingGivesTwipsPerPixel) {
    const char* resources = "Xft.dpi:\t120\n";
    XChangeProperty(dpy(), root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources), static_cast<int>(std::strlen(resources)));
    // Must reach the server before openDisplay, whose connection would otherwise not find the
    // setting.
    XSync(dpy(), False);
    DisplayOptions options;
    options.mode = DisplayMode::Window;
    auto platform = openDisplay(options);
    EXPECT_EQ(platform->screen().size, (PixelSize{640, 480}));
    // 1440 twips an inch / 120 pixels an inch = 12.
    EXPECT_DOUBLE_EQ(platform->screen().twipsPerPixelX, 12.0);
    EXPECT_DOUBLE_EQ(platform->screen().twipsPerPixelY, 12.0);
    // Taken off the root again, so that nothing opened later on this server sees 120 DPI.
    XDeleteProperty(dpy(), root(), XA_RESOURCE_MANAGER);
    XSync(dpy(), False);
}

TEST_F(RealPlatform, MissingHostWindowIsAnErrorNotACrash) {
    DisplayOptions options;
    options.mode = DisplayMode::Host;
    options.hostWindow = 0x7ffffff;
    try {
        openDisplay(options);
        FAIL() << "no error";
    } catch (const PlatformError& e) {
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the prefix.
        EXPECT_EQ(std::string(e.what()).rfind("sszek: ", 0), 0u) << e.what();
    }
}

TEST_F(RealPlatform, NoDisplayIsOneLineThatNamesTheWayOut) {
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    std::string saved = std::getenv("DISPLAY");
    for (const char* display : {"", ":9999"}) {
        ::setenv("DISPLAY", display, 1);
        try {
            openDisplay(DisplayOptions{});
            // Unlike FAIL, this does not leave the function: the other display is still tried and
            // DISPLAY is still put back at the end.
            ADD_FAILURE() << "opened " << display;
        } catch (const PlatformError& e) {
            std::string what = e.what();
            EXPECT_EQ(what.rfind("sszek: ", 0), 0u) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
            EXPECT_NE(what.find("--record"), std::string::npos) << what;
        }
    }
    ::setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
