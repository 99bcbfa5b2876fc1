// The X back end's monitors on servers that report them each their own way:
// a nested server's Xinerama heads, RandR monitors made by `xrandr
// --setmonitor`, screens that Xinerama stacks, and Xwayland's RandR outputs
// changing while the show runs.
#include "platform/display.h"

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <sstream>

#include "monitor_printing.h"

#include "support/headless_sway.h"
#include "support/xephyr.h"
#include "support/xvfb.h"

namespace sszek::platform {

namespace {

using namespace std::chrono_literals;
using sszek::test::run;

// 1440 twips an inch over the pixels an inch of `pixels` in `millimetres`.
double physicalTwips(int pixels, int millimetres) { return 1440.0 * millimetres / (25.4 * pixels); }

std::vector<PixelRect> rectsOf(const std::vector<Monitor>& monitors) {
    std::vector<PixelRect> rects;
    for (const Monitor& m : monitors) rects.push_back(m.rect);
    return rects;
}

std::string describe(const std::vector<Monitor>& monitors) {
    std::ostringstream out;
    for (const Monitor& m : monitors) out << m << "; ";
    return out.str();
}

void setXftDpi(const char* dpi) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    const std::string resources = std::string("Xft.dpi:\t") + dpi + "\n";
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.c_str()), static_cast<int>(resources.size()));
    XCloseDisplay(d);
}

// The next event of `kind` within a generous limit, skipping others.
std::optional<InputEvent> next(Platform& p, InputKind kind) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end)
        if (auto e = p.waitInput(500ms); e && e->kind == kind) return e;
    return std::nullopt;
}

// How many Resized events come until the platform has been quiet a while.
int resizesUntilQuiet(Platform& p) {
    int count = 0;
    while (auto e = p.waitInput(700ms)) count += e->kind == InputKind::Resized;
    return count;
}

TEST(X11Monitors, TheHeadsOfAServerThatJoinsScreensAreTheMonitors) {
    sszek::test::Xephyr server({"1920x1080", "1280x1024"});
    ASSERT_TRUE(server.running()) << server.problem();
    // The display's setting is the twips of a monitor whose size the server
    // does not know: the second head. The first is RandR's too, 508 mm wide.
    setXftDpi("120");
    auto platform = openDisplay(DisplayOptions{});
    EXPECT_EQ(platform->screen().size, (PixelSize{3200, 1080}));
    const std::vector<Monitor> expected{{{0, 0, 1920, 1080}, physicalTwips(1920, 508), physicalTwips(1080, 286)},
                                        {{1920, 0, 1280, 1024}, 12.0, 12.0}};
    const std::vector<Monitor> got = platform->monitors();
    ASSERT_EQ(rectsOf(got), rectsOf(expected)) << describe(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].twipsPerPixelX, expected[i].twipsPerPixelX, 1e-9) << got[i];
        EXPECT_NEAR(got[i].twipsPerPixelY, expected[i].twipsPerPixelY, 1e-9) << got[i];
    }
}

TEST(X11Monitors, AWindowAndAHostsWindowAreOneMonitorWhereverTheyLie) {
    sszek::test::Xephyr server({"1920x1080", "1280x1024"});
    ASSERT_TRUE(server.running()) << server.problem();
    DisplayOptions window;
    window.mode = DisplayMode::Window;
    window.windowSize = {640, 480};
    EXPECT_EQ(openDisplay(window)->monitors(), (std::vector<Monitor>{{{0, 0, 640, 480}, 15.0, 15.0}}));

    // A host's window across both heads.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window host = XCreateWindow(d, DefaultRootWindow(d), 1800, 100, 400, 300, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(d, host);
    XSync(d, False);
    DisplayOptions hosted;
    hosted.mode = DisplayMode::Host;
    hosted.hostWindow = host;
    EXPECT_EQ(openDisplay(hosted)->monitors(), (std::vector<Monitor>{{{0, 0, 400, 300}, 15.0, 15.0}}));
    XDestroyWindow(d, host);
    XCloseDisplay(d);
}

TEST(X11Monitors, RandrMonitorsMadeOfOneOutputEachWithItsOwnSize) {
    sszek::test::Xvfb server("2000x1000x24");
    ASSERT_TRUE(server.running()) << server.problem();
    // Two halves of the one output, one of a fine panel and one coarse.
    ASSERT_EQ(run({"xrandr", "--setmonitor", "left", "1000/200x1000/200+0+0", "screen"}), 0);
    ASSERT_EQ(run({"xrandr", "--setmonitor", "right", "1000/300x1000/300+1000+0", "none"}), 0);
    auto platform = openDisplay(DisplayOptions{});
    const std::vector<Monitor> got = platform->monitors();
    ASSERT_EQ(rectsOf(got), (std::vector<PixelRect>{{0, 0, 1000, 1000}, {1000, 0, 1000, 1000}})) << describe(got);
    EXPECT_NEAR(got[0].twipsPerPixelX, physicalTwips(1000, 200), 1e-9);
    EXPECT_NEAR(got[0].twipsPerPixelY, physicalTwips(1000, 200), 1e-9);
    EXPECT_NEAR(got[1].twipsPerPixelX, physicalTwips(1000, 300), 1e-9);
}

TEST(X11Monitors, ScreensStackedOnOneAnotherAreOneMonitor) {
    // Xvfb's Xinerama puts both screens at 0,0: the smaller one shows
    // nothing the larger does not.
    sszek::test::Xvfb server("640x480x24", {"-screen", "1", "320x240x24", "+xinerama"});
    ASSERT_TRUE(server.running()) << server.problem();
    auto platform = openDisplay(DisplayOptions{});
    EXPECT_EQ(rectsOf(platform->monitors()), (std::vector<PixelRect>{{0, 0, 640, 480}}))
        << describe(platform->monitors());
}

TEST(X11Monitors, AChangeOfTheOutputsIsFollowedWithOneResizedEach) {
    sszek::test::HeadlessSway sway({"1920x1080", "1280x1024"});
    ASSERT_TRUE(sway.running()) << sway.problem();
    auto platform = openDisplay(DisplayOptions{});
    platform->show();
    EXPECT_EQ(platform->screen().size, (PixelSize{3200, 1080}));
    ASSERT_EQ(rectsOf(platform->monitors()), (std::vector<PixelRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}))
        << describe(platform->monitors());
    // Xwayland's outputs have a size that gives 96 DPI, rounded to a millimetre.
    for (const Monitor& m : platform->monitors()) EXPECT_NEAR(m.twipsPerPixelX, 15.0, 0.05) << m;
    resizesUntilQuiet(*platform);

    struct Step {
        std::vector<std::string> command;
        PixelSize screen;
        std::vector<PixelRect> monitors;
    };
    const Step steps[] = {
        // A smaller mode: the screen shrinks with it.
        {{"output", "HEADLESS-2", "mode", "1024x768"}, {2944, 1080}, {{0, 0, 1920, 1080}, {1920, 0, 1024, 768}}},
        // Lower down, still inside the screen: only the monitors change.
        {{"output", "HEADLESS-2", "position", "1920", "100"},
         {2944, 1080},
         {{0, 0, 1920, 1080}, {1920, 100, 1024, 768}}},
        // Over the first one, as a mirror: gone from the show, and the
        // screen is the first one's.
        {{"output", "HEADLESS-2", "position", "0", "0"}, {1920, 1080}, {{0, 0, 1920, 1080}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command[2] + " " + step.command[3]);
        ASSERT_EQ(sway.command(step.command), 0);
        ASSERT_TRUE(next(*platform, InputKind::Resized)) << "no Resized after the change";
        EXPECT_EQ(platform->screen().size, step.screen);
        const FrameBuffer frame = platform->frameBuffer();
        EXPECT_EQ((PixelSize{frame.width, frame.height}), step.screen);
        EXPECT_EQ(rectsOf(platform->monitors()), step.monitors) << describe(platform->monitors());
        EXPECT_EQ(resizesUntilQuiet(*platform), 0) << "more than one Resized for one change";
    }
}

}  // namespace
}  // namespace sszek::platform
