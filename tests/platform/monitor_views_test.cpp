// Two monitors on one surface, as a laptop beside a bigger screen: where
// input goes, what each view draws into, the desktop each is given, and the
// strip that no monitor shows.
#include "platform/monitor_views.h"

#include <gtest/gtest.h>

namespace {

using namespace sszek::platform;
using namespace std::chrono_literals;

struct TwoMonitors {
    HeadlessPlatform surface{ScreenInfo{{3200, 1080}, 15.0, 15.0}, testDesktop()};
    std::optional<SharedSurface> shared;
    TwoMonitors() {
        surface.setMonitors({{{0, 0, 1920, 1080}, 15.0, 15.0}, {{1920, 0, 1280, 1024}, 12.0, 12.0}});
        shared.emplace(surface);
    }
    // Each pixel tells where it is: x in the high half, y in the low one.
    static Image testDesktop() {
        Image img{3200, 1080, std::vector<std::uint32_t>(3200u * 1080u)};
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 3200; ++x) img.pixels[static_cast<std::size_t>(y) * 3200 + x] = (x << 12) | y;
        return img;
    }
};

TEST(MonitorViews, EachMonitorIsAScreenOfItsOwn) {
    TwoMonitors t;
    ASSERT_EQ(t.shared->size(), 2u);
    const ScreenInfo right = t.shared->view(1).screen();
    EXPECT_EQ(right.size, (PixelSize{1280, 1024}));
    EXPECT_EQ(right.twipsPerPixelX, 12.0);
    // Its frame is its rectangle of the surface's.
    const FrameBuffer whole = t.surface.frameBuffer();
    const FrameBuffer part = t.shared->view(1).frameBuffer();
    EXPECT_EQ(part.pixels, whole.pixels + 1920 * 4);
    EXPECT_EQ(part.width, 1280);
    EXPECT_EQ(part.stride, whole.stride);
    // What it presents is moved onto the surface.
    const PixelRect damage{10, 20, 30, 40};
    t.shared->view(1).present(std::span(&damage, 1));
    ASSERT_EQ(t.surface.lastDamage().size(), 1u);
    EXPECT_EQ(t.surface.lastDamage()[0], (PixelRect{1930, 20, 30, 40}));
}

TEST(MonitorViews, TheStripNoMonitorShowsTakesTheBackground) {
    TwoMonitors t;
    t.shared->setBackground(0x000040);
    t.shared->view(0).frameBuffer();
    EXPECT_EQ(t.surface.pixel(1920, 1024), 0x000040u);
    EXPECT_EQ(t.surface.pixel(3199, 1079), 0x000040u);
    EXPECT_EQ(t.surface.pixel(3199, 1023), 0u);  // the monitor's own, untouched
    EXPECT_EQ(t.surface.pixel(1919, 1079), 0u);
}

TEST(MonitorViews, InputGoesWhereItBelongs) {
    TwoMonitors t;
    MonitorView& left = t.shared->view(0);
    MonitorView& right = t.shared->view(1);
    const struct {
        InputEvent raw;
        int to;  // which view asks and which gets it
        InputEvent seen;
    } cases[] = {
        {{InputKind::MouseMove, 100, 200}, 0, {InputKind::MouseMove, 100, 200}},
        {{InputKind::MouseMove, 1920, 0}, 1, {InputKind::MouseMove, 0, 0}},
        {{InputKind::MouseMove, 3199, 1023}, 1, {InputKind::MouseMove, 1279, 1023}},
        // Below the smaller monitor, where none shows: the nearest one's.
        {{InputKind::MouseMove, 2500, 1070}, 1, {InputKind::MouseMove, 580, 1070}},
        {{InputKind::ButtonDown, 1921, 5}, 1, {InputKind::ButtonDown, 1, 5}},
    };
    for (const auto& c : cases) {
        t.surface.pushInput(c.raw);
        // The other view asks first: the event waits for its own monitor.
        MonitorView& other = c.to == 0 ? right : left;
        MonitorView& owner = c.to == 0 ? left : right;
        EXPECT_FALSE(other.waitInput(0ms).has_value()) << c.raw.x;
        const auto got = owner.waitInput(0ms);
        ASSERT_TRUE(got) << c.raw.x;
        EXPECT_EQ(got->kind, c.seen.kind) << c.raw.x;
        EXPECT_EQ(got->x, c.seen.x) << c.raw.x;
        EXPECT_EQ(got->y, c.seen.y) << c.raw.x;
    }
    // Keys and requests to end go to whoever asks: any show ends them all.
    for (InputKind kind : {InputKind::KeyDown, InputKind::Close}) {
        t.surface.pushInput({kind, 0, 0});
        const auto got = right.waitInput(0ms);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->kind, kind);
    }
    // A change of the monitors is the surface's business, not a show's.
    t.surface.pushInput({InputKind::Resized, 0, 0});
    EXPECT_FALSE(left.waitInput(0ms).has_value());
    EXPECT_TRUE(t.shared->layoutChanged());
}

TEST(MonitorViews, EachGetsTheDesktopUnderItsMonitor) {
    TwoMonitors t;
    auto leftReader = t.shared->view(0).keepDesktop();
    auto rightReader = t.shared->view(1).keepDesktop();
    const auto right = rightReader();
    const auto left = leftReader();
    ASSERT_TRUE(left && right);
    EXPECT_EQ(right->width, 1280);
    EXPECT_EQ(right->height, 1024);
    EXPECT_EQ(right->at(0, 0), (1920u << 12) | 0u);
    EXPECT_EQ(right->at(1279, 1023), (3199u << 12) | 1023u);
    EXPECT_EQ(left->at(1919, 1079), (1919u << 12) | 1079u);
}

TEST(MonitorViews, AMonitorThatGoesTakesItsViewAlong) {
    TwoMonitors t;
    MonitorView* left = &t.shared->view(0);
    t.surface.setMonitors({{{0, 0, 1920, 1080}, 15.0, 15.0}});
    // A retired view is gone once relayout() returns: only what it said then counts.
    std::vector<int> retiredAt;
    const auto changed = t.shared->relayout([&](MonitorView& v) { retiredAt.push_back(v.monitor().rect.x); });
    ASSERT_EQ(retiredAt.size(), 1u);
    EXPECT_EQ(retiredAt[0], 1920);
    ASSERT_EQ(changed.kept.size(), 1u);
    EXPECT_EQ(changed.kept[0], left);
    EXPECT_TRUE(changed.added.empty());
    EXPECT_EQ(t.shared->size(), 1u);
    // Plugged in again elsewhere: a new view, with no desktop to show (the
    // desktop is behind the show by now).
    t.surface.setMonitors({{{0, 0, 1920, 1080}, 15.0, 15.0}, {{0, 1080, 1280, 1024}, 15.0, 15.0}});
    const auto back = t.shared->relayout([](MonitorView&) { FAIL() << "nothing goes"; });
    ASSERT_EQ(back.added.size(), 1u);
    EXPECT_EQ(back.added[0]->monitor().rect.y, 1080);
    EXPECT_FALSE(back.added[0]->readDesktop().has_value());
}

}  // namespace
