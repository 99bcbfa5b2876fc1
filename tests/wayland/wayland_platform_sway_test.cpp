// The Wayland back end itself on a headless sway with two outputs and only
// Wayland: a layer surface per output, the monitors laid side by side, the
// damage on the right output, outputs that come and go, keys, the one show
// per compositor and the compositor going away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/wayland/wayland_platform.h"
#include "support/eventually.h"
#include "support/headless_sway.h"

namespace {

using namespace std::chrono_literals;
using sszek::platform::DisplayOptions;
using sszek::platform::FrameBuffer;
using sszek::platform::InputEvent;
using sszek::platform::InputKind;
using sszek::platform::Key;
using sszek::platform::Monitor;
using sszek::platform::PixelRect;
using sszek::platform::Platform;
using sszek::platform::PlatformError;
using sszek::test::ChildSetup;
using sszek::test::eventually;
using sszek::test::HeadlessSway;
using sszek::test::Process;

void fill(const FrameBuffer& frame, const PixelRect& r, std::uint32_t rgb) {
    for (int y = r.y; y < r.y + r.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride);
        std::fill(row + r.x, row + r.x + r.width, rgb);
    }
}

// Takes events until one of `kind` comes or `limit` passes.
std::optional<InputEvent> waitFor(Platform& p, InputKind kind, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        auto e = p.waitInput(std::max(left, 0ms));
        if (e && e->kind == kind) return e;
    }
    return std::nullopt;
}

class WaylandOnSway : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sszek::test::SwaySession only;
        only.xwayland = false;
        sway_ = std::make_unique<HeadlessSway>(std::vector<std::string>{"1920x1080", "1280x1024"}, only);
    }
    static void TearDownTestSuite() { sway_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(sway_ && sway_->running()) << (sway_ ? sway_->problem() : "sway is gone");
        for (const char* tool : {"grim", "wtype"})
            ASSERT_TRUE(sszek::test::haveProgram(tool)) << "needs " << tool << " (apt-get install grim wtype)";
        // The platform finds the compositor as any client does.
        ::setenv("WAYLAND_DISPLAY", sway_->waylandDisplay().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", sway_->runtimeDir().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    static std::unique_ptr<Platform> open(DisplayOptions options = {}) {
        return sszek::platform::wayland::openPlatform(options);
    }
    // Whether the output shows `rgb` over all of `r` (in its pixels).
    static bool shows(const std::string& output, const PixelRect& r, std::uint32_t rgb) {
        const auto shot = sway_->screenshot(output);
        return shot && shot->width >= r.x + r.width && shot->height >= r.y + r.height &&
               shot->uniform(r.x, r.y, r.width, r.height, rgb);
    }

    static std::unique_ptr<HeadlessSway> sway_;
};
std::unique_ptr<HeadlessSway> WaylandOnSway::sway_;

TEST_F(WaylandOnSway, EachOutputIsAMonitorSideBySideInTheFrame) {
    auto p = open();
    const std::vector<Monitor> monitors = p->monitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].rect, (PixelRect{0, 0, 1920, 1080}));
    EXPECT_EQ(monitors[1].rect, (PixelRect{1920, 0, 1280, 1024}));
    for (const Monitor& m : monitors) EXPECT_DOUBLE_EQ(m.twipsPerPixelX, 15.0);
    EXPECT_EQ(p->screen().size.width, 3200);
    EXPECT_EQ(p->screen().size.height, 1080);
    const FrameBuffer frame = p->frameBuffer();
    EXPECT_EQ(frame.width, 3200);
    EXPECT_EQ(frame.height, 1080);
}

TEST_F(WaylandOnSway, BothOutputsAreCoveredAndDamageReachesOnlyItsOutput) {
    auto p = open();
    p->setBackground(0x102030);
    const FrameBuffer frame = p->frameBuffer();
    fill(frame, {0, 0, 1920, 1080}, 0x00FF00);
    fill(frame, {1920, 0, 1280, 1024}, 0x0000FF);
    p->show();
    const PixelRect all{0, 0, 3200, 1080};
    p->present({&all, 1});
    const auto pump = [&] { p->waitInput(0ms); };
    ASSERT_TRUE(eventually(
        [&] {
            pump();
            return shows("HEADLESS-1", {0, 0, 1920, 1080}, 0x00FF00) &&
                   shows("HEADLESS-2", {0, 0, 1280, 1024}, 0x0000FF);
        },
        20s))
        << "an output is not covered by its own part of the frame";

    // Damage across both outputs and on each: every output gets its part,
    // in its own pixels.
    fill(frame, {1920 + 100, 200, 50, 40}, 0xFF0000);
    fill(frame, {300, 300, 20, 20}, 0xFF00FF);
    fill(frame, {1900, 500, 40, 10}, 0xFFFFFF);
    const PixelRect changed[] = {{1920 + 100, 200, 50, 40}, {300, 300, 20, 20}, {1900, 500, 40, 10}};
    p->present(changed);
    ASSERT_TRUE(eventually(
        [&] {
            pump();
            return shows("HEADLESS-2", {100, 200, 50, 40}, 0xFF0000) &&
                   shows("HEADLESS-1", {300, 300, 20, 20}, 0xFF00FF) &&
                   shows("HEADLESS-1", {1900, 500, 20, 10}, 0xFFFFFF) &&
                   shows("HEADLESS-2", {0, 500, 20, 10}, 0xFFFFFF);
        },
        20s));
    EXPECT_TRUE(shows("HEADLESS-2", {0, 0, 100, 200}, 0x0000FF));
    EXPECT_TRUE(shows("HEADLESS-1", {0, 0, 300, 300}, 0x00FF00));

    // Many frames in a row: each buffer is brought up to date before it is
    // shown, so what shows is the last frame.
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t colour = i % 2 ? 0x808080 : 0xFFFF00;
        const PixelRect r{1920 + 10 * i, 600, 10, 10};
        fill(frame, r, colour);
        p->present({&r, 1});
        p->waitInput(5ms);
    }
    // One screenshot a look: a busy machine takes a while for each.
    ASSERT_TRUE(eventually(
        [&] {
            pump();
            const auto shot = sway_->screenshot("HEADLESS-2");
            if (!shot || shot->width < 200 || shot->height < 610) return false;
            for (int i = 0; i < 20; ++i)
                if (!shot->uniform(10 * i, 600, 10, 10, i % 2 ? 0x808080 : 0xFFFF00)) return false;
            return true;
        },
        20s));
}

TEST_F(WaylandOnSway, AnOutputThatComesGivesResizedAndAMonitorOfItsOwn) {
    auto p = open();
    p->show();
    ASSERT_EQ(sway_->command({"create_output"}), 0);
    ASSERT_TRUE(waitFor(*p, InputKind::Resized)) << "no Resized for a new output";
    ASSERT_TRUE(eventually(
        [&] {
            p->waitInput(0ms);
            return p->monitors().size() == 3;
        },
        5s));
    const Monitor added = p->monitors()[2];
    EXPECT_EQ(added.rect.x, 3200);
    EXPECT_GT(added.rect.width, 0);
    EXPECT_EQ(p->screen().size.width, 3200 + added.rect.width);
}

// Which of two outputs is unplugged, and the one that stays.
struct Unplugged {
    const char* name;
    const char* gone;
    const char* stays;
    sszek::test::HeadlessSway::Size size;  // of the one that stays
};
std::ostream& operator<<(std::ostream& out, const Unplugged& u) { return out << u.gone << " goes"; }

// Outputs that go and come as monitors are unplugged and plugged in, on a
// sway of their own for each case, with a keyboard in its seat.
class WaylandOnUnpluggableSway : public ::testing::TestWithParam<Unplugged> {
protected:
    void SetUp() override {
        for (const char* tool : {"grim", "wtype"})
            ASSERT_TRUE(sszek::test::haveProgram(tool)) << "needs " << tool << " (apt-get install grim wtype)";
        sszek::test::SwaySession session;
        session.xwayland = false;
        session.unpluggable = true;
        sway_ = std::make_unique<HeadlessSway>(std::vector<std::string>{"1920x1080", "1280x1024"}, session);
        ASSERT_TRUE(sway_->running()) << sway_->problem();
        ::setenv("WAYLAND_DISPLAY", sway_->waylandDisplay().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", sway_->clientRuntimeDir().c_str(), 1);
        keyboard_ = sway_->keyboardInSeat();
        ASSERT_TRUE(keyboard_) << "wtype's keyboard never joined the seat: " << sway_->ask({"-t", "get_seats"});
    }
    void TearDown() override {
        keyboard_.reset();
        sway_.reset();
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    static std::unique_ptr<Platform> open() { return sszek::platform::wayland::openPlatform(DisplayOptions{}); }
    // Whether the output shows `rgb` over the whole of its `size`.
    bool shows(const std::string& output, HeadlessSway::Size size, std::uint32_t rgb) const {
        const auto shot = sway_->screenshot(output);
        return shot && shot->width == size.width && shot->height == size.height &&
               shot->uniform(0, 0, size.width, size.height, rgb);
    }
    // Fills every monitor with `rgb` and presents the frame.
    static void paint(Platform& p, std::uint32_t rgb) {
        const FrameBuffer frame = p.frameBuffer();
        const PixelRect all{0, 0, frame.width, frame.height};
        fill(frame, all, rgb);
        p.present({&all, 1});
    }

    std::unique_ptr<HeadlessSway> sway_;
    std::unique_ptr<Process> keyboard_;
};

TEST_P(WaylandOnUnpluggableSway, AnOutputThatGoesLeavesTheOtherPlayingAndTheKeysComing) {
    const Unplugged& c = GetParam();
    auto p = open();
    ASSERT_EQ(p->monitors().size(), 2u);
    paint(*p, 0x00FF00);
    p->show();
    ASSERT_TRUE(eventually(
        [&] {
            p->waitInput(0ms);
            return shows("WL-1", {1920, 1080}, 0x00FF00) && shows("WL-2", {1280, 1024}, 0x00FF00);
        },
        20s))
        << "the outputs are not covered";

    ASSERT_TRUE(sway_->unplug(c.gone)) << sway_->ask({"-t", "get_outputs", "-p"});
    ASSERT_TRUE(waitFor(*p, InputKind::Resized)) << "no Resized for an output that went";
    const std::vector<Monitor> monitors = p->monitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].rect, (PixelRect{0, 0, c.size.width, c.size.height}));
    EXPECT_EQ(p->screen().size.width, c.size.width);
    EXPECT_EQ(p->frameBuffer().width, c.size.width);

    // Frames go on to the one that stays.
    paint(*p, 0x0000FF);
    EXPECT_TRUE(eventually(
        [&] {
            p->waitInput(0ms);
            return shows(c.stays, c.size, 0x0000FF);
        },
        20s))
        << "the output that stayed does not show the new frame";
    ASSERT_EQ(sway_->type({"-k", "Escape"}), 0);
    const auto key = waitFor(*p, InputKind::KeyDown);
    ASSERT_TRUE(key) << "no key reaches the show once an output went";
    EXPECT_EQ(key->key, Key::Escape);

    // Plugged in again: a surface of its own, the frame as wide again.
    const auto back = sway_->plugIn();
    ASSERT_TRUE(back) << sway_->ask({"-t", "get_outputs", "-p"});
    ASSERT_TRUE(eventually(
        [&] {
            p->waitInput(20ms);
            return p->monitors().size() == 2;
        },
        10s))
        << "the output plugged in again is no monitor";
    EXPECT_EQ(p->screen().size.width, 1920 + 1280);
    paint(*p, 0xFF0000);
    const HeadlessSway::Size backSize = sway_->outputSizes()[*back];
    EXPECT_TRUE(eventually(
        [&] {
            p->waitInput(0ms);
            return shows(*back, backSize, 0xFF0000) && shows(c.stays, c.size, 0xFF0000);
        },
        20s))
        << *back << " is not covered again";
    ASSERT_EQ(sway_->type({"-k", "Return"}), 0);
    EXPECT_TRUE(waitFor(*p, InputKind::KeyDown)) << "no key once the output came back";
}

// The right one held the keyboard last (sway gives it to the surface that
// came last); the left one's going moves the other in the frame.
INSTANTIATE_TEST_SUITE_P(EitherOutput, WaylandOnUnpluggableSway,
                         ::testing::Values(Unplugged{"TheRightOne", "WL-2", "WL-1", {1920, 1080}},
                                           Unplugged{"TheLeftOne", "WL-1", "WL-2", {1280, 1024}}),
                         [](const ::testing::TestParamInfo<Unplugged>& info) { return std::string(info.param.name); });

TEST_F(WaylandOnSway, AScaledOutputIsDrawnAtItsRealPixels) {
    auto p = open();
    p->show();
    ASSERT_EQ(sway_->command({"output", "HEADLESS-2", "scale", "2"}), 0);
    const auto restore = [] { sway_->command({"output", "HEADLESS-2", "scale", "1"}); };
    std::vector<Monitor> monitors;
    const bool scaled = eventually(
        [&] {
            p->waitInput(20ms);
            monitors = p->monitors();
            // (A test before may have added a third output.)
            return monitors.size() >= 2 && monitors[1].twipsPerPixelX == 7.5;
        },
        5s);
    if (!scaled) restore();
    ASSERT_TRUE(scaled) << "the twips per pixel did not follow the scale: " << monitors.size() << " monitors, "
                        << (monitors.size() > 1 ? monitors[1].twipsPerPixelX : 0.0);
    // As many pixels as the output has, each half as wide in twips.
    EXPECT_EQ(monitors[1].rect, (PixelRect{1920, 0, 1280, 1024}));
    EXPECT_DOUBLE_EQ(monitors[0].twipsPerPixelX, 15.0);
    const FrameBuffer frame = p->frameBuffer();
    fill(frame, {1920, 0, 1280, 1024}, 0x336699);
    const PixelRect all{1920, 0, 1280, 1024};
    p->present({&all, 1});
    EXPECT_TRUE(eventually(
        [&] {
            p->waitInput(0ms);
            return shows("HEADLESS-2", {0, 0, 1280, 1024}, 0x336699);
        },
        5s));
    restore();
}

TEST_F(WaylandOnSway, KeysGoDownWithTheKeyADialogAnswersTo) {
    auto p = open();
    p->show();
    // A keyboard in the seat before the show takes the focus, as a
    // session has; wtype's own leaves with wtype.
    ChildSetup setup;
    setup.env = sway_->clientEnv();
    Process keyboard({"wtype", "-s", "600000", "x"}, setup);
    ASSERT_TRUE(eventually(
        [&] {
            p->waitInput(0ms);
            return sway_->ask({"-t", "get_seats"}).find("\"keyboard\"") != std::string::npos;
        },
        10s));
    // The seat's new keyboard reaches the platform before the first key.
    p->waitInput(200ms);
    struct Case {
        const char* name;
        Key key;
    };
    for (const Case& c : {Case{"Return", Key::Enter}, Case{"KP_Enter", Key::Enter}, Case{"Escape", Key::Escape},
                          Case{"space", Key::Space}, Case{"a", Key::Other}, Case{"Shift_L", Key::Other}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sway_->type({"-s", "200", "-k", c.name}), 0);
        const auto e = waitFor(*p, InputKind::KeyDown);
        ASSERT_TRUE(e) << "no KeyDown";
        EXPECT_EQ(e->key, c.key);
    }
}

TEST_F(WaylandOnSway, ASecondShowOnTheSameCompositorIsRefused) {
    auto first = open();
    ASSERT_TRUE(first->claimSingleInstance());
    auto second = open();
    EXPECT_FALSE(second->claimSingleInstance());
    first.reset();
    auto third = open();
    EXPECT_TRUE(third->claimSingleInstance()) << "the lock outlived its holder";
}

TEST_F(WaylandOnSway, AWindowAndADialogAreToplevelsOfTheirSize) {
    DisplayOptions window;
    window.mode = sszek::platform::DisplayMode::Window;
    window.windowSize = {640, 480};
    auto w = open(window);
    ASSERT_EQ(w->monitors().size(), 1u);
    const PixelRect size = w->monitors()[0].rect;
    // sway tiles a window: the size is its to choose.
    EXPECT_GT(size.width, 0);
    EXPECT_GT(size.height, 0);
    w->show();
    const auto tree = [] { return sway_->ask({"-t", "get_tree"}); };
    ASSERT_TRUE(eventually(
        [&] {
            w->waitInput(0ms);
            return tree().find("\"app_id\": \"sszek\"") != std::string::npos;
        },
        5s))
        << tree();
    EXPECT_NE(tree().find("\"name\": \"SCRNSAVE:ZEK\""), std::string::npos);
    w.reset();

    DisplayOptions dialog;
    dialog.mode = sszek::platform::DisplayMode::Dialog;
    dialog.windowSize = {360, 160};
    auto d = open(dialog);
    ASSERT_EQ(d->monitors().size(), 1u);
    // Fixed: sway floats it at its own size.
    EXPECT_EQ(d->monitors()[0].rect, (PixelRect{0, 0, 360, 160}));
}

// Last: the compositor goes away under the show.
TEST_F(WaylandOnSway, ZCompositorGoneIsOneLine) {
    auto p = open();
    p->show();
    sway_.reset();
    try {
        for (int i = 0; i < 100; ++i) p->waitInput(100ms);
        FAIL() << "the compositor's end went unnoticed";
    } catch (const PlatformError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("sszek: the Wayland compositor", 0), 0u) << what;
        EXPECT_NE(what.find("went away"), std::string::npos) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
}

}  // namespace
