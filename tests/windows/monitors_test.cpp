// The Win32 back end's monitors on two monitors side by side, 1920x1080 and
// 1280x1024, as Wine reports them on the nested two-head X server that
// on_two_monitors.sh runs this test on; and, in a Wine virtual desktop of
// 1920x1080 (whose size a program can change), a change followed.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <vector>

#include "platform/display.h"

namespace sszek::platform {

std::ostream& operator<<(std::ostream& out, const PixelRect& r) {
    return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

namespace {

std::vector<PixelRect> rectsOf(const std::vector<Monitor>& monitors) {
    std::vector<PixelRect> rects;
    for (const Monitor& m : monitors) rects.push_back(m.rect);
    return rects;
}

TEST(WindowsMonitors, TheFullScreenShowHasEveryMonitorOfTheVirtualScreen) {
    auto platform = openDisplay(DisplayOptions{});
    EXPECT_EQ(platform->screen().size, (PixelSize{3200, 1080}));
    const std::vector<Monitor> monitors = platform->monitors();
    EXPECT_EQ(rectsOf(monitors), (std::vector<PixelRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}));
    // Each at its own DPI; Wine gives every monitor the system's, 96.
    for (const Monitor& m : monitors) {
        EXPECT_DOUBLE_EQ(m.twipsPerPixelX, 15.0) << m.rect;
        EXPECT_DOUBLE_EQ(m.twipsPerPixelY, 15.0) << m.rect;
    }
}

TEST(WindowsMonitors, AWindowIsOneMonitorWhateverItLiesAcross) {
    DisplayOptions options;
    options.mode = DisplayMode::Window;
    options.windowSize = {640, 480};
    auto platform = openDisplay(options);
    EXPECT_EQ(rectsOf(platform->monitors()), (std::vector<PixelRect>{{0, 0, 640, 480}}));
}

// Run inside `explorer /desktop=NAME,1920x1080`: Wine's virtual desktop is
// one monitor, and changing the display's mode resizes it.
TEST(WindowsMonitorsInAVirtualDesktop, AChangeOfTheDisplayIsFollowedWithOneResized) {
    auto platform = openDisplay(DisplayOptions{});
    platform->show();
    ASSERT_EQ(platform->screen().size, (PixelSize{1920, 1080})) << "not in a virtual desktop of 1920x1080";
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 1280;
    mode.dmPelsHeight = 1024;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    ASSERT_EQ(ChangeDisplaySettingsExW(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr), DISP_CHANGE_SUCCESSFUL);
    int resized = 0;
    while (auto event = platform->waitInput(std::chrono::milliseconds(700)))
        resized += event->kind == InputKind::Resized;
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(platform->screen().size, (PixelSize{1280, 1024}));
    const FrameBuffer frame = platform->frameBuffer();
    EXPECT_EQ((PixelSize{frame.width, frame.height}), (PixelSize{1280, 1024}));
    EXPECT_EQ(rectsOf(platform->monitors()), (std::vector<PixelRect>{{0, 0, 1280, 1024}}));
}

}  // namespace
}  // namespace sszek::platform
