// The load handler's steps and the input rules of the running saver.
#include <gtest/gtest.h>

#include "saver_rig.h"

#include <vector>

namespace {

using namespace sszek;
using test::SaverRig;

TEST(FormLoad, OnlyTheExactConfigureSwitchShowsTheAbout) {
    const struct {
        const char* args;
        bool about;
    } cases[] = {
        {"/c", true},   {"/C", false},  {"/s", false},      {"/S", false}, {"", false},
        {"/c ", false}, {" /c", false}, {"/c:1234", false}, {"-c", false},
    };
    for (const auto& c : cases) {
        SaverRig r(c.args);
        const auto ended = r.load();
        EXPECT_EQ(r.aboutShown, c.about ? 1 : 0) << '"' << c.args << '"';
        if (c.about) {
            EXPECT_EQ(ended, 0) << c.args;
            // Ends before the lock, the snapshot and the pointer.
            EXPECT_EQ(r.lockAsked, 0);
            EXPECT_EQ(r.desktopRead, 0);
        } else {
            EXPECT_EQ(ended, std::nullopt) << '"' << c.args << '"';
            EXPECT_EQ(r.lockAsked, 1);
        }
    }
}

TEST(FormLoad, SecondCopyEndsSilentlyBeforeAnything) {
    SaverRig r;
    r.anotherCopyRuns = true;
    EXPECT_EQ(r.load(), 0);
    EXPECT_EQ(r.aboutShown, 0);
    EXPECT_EQ(r.desktopRead, 0);
    EXPECT_FALSE(r.display.shown());
    EXPECT_EQ(r.display.presentCount(), 0);
}

TEST(FormLoad, CoversTheScreenWithNoSceneRunning) {
    SaverRig r;
    r.f.CurrentScene = 4;
    r.f.MouseSeen = true;
    r.f.TextCursorOn = true;
    ASSERT_EQ(r.load(), std::nullopt);
    EXPECT_EQ(r.f.SaverFileName, "sszek.SCR");
    EXPECT_EQ(r.f.CurrentScene, 0);
    EXPECT_FALSE(r.f.MouseSeen);
    EXPECT_FALSE(r.f.TextCursorOn);
    for (const runtime::Control* c :
         {static_cast<const runtime::Control*>(&r.f.Form1), static_cast<const runtime::Control*>(&r.f.Picture1)}) {
        EXPECT_EQ(c->left(), 0) << c->name();
        EXPECT_EQ(c->top(), 0) << c->name();
        EXPECT_EQ(c->width(), 9600) << c->name();
        EXPECT_EQ(c->height(), 7200) << c->name();
    }
    EXPECT_TRUE(r.f.Timer2.enabled());
    EXPECT_EQ(r.f.Timer2.interval(), 5000);
    EXPECT_FALSE(r.f.Timer1.enabled());
    EXPECT_EQ(r.f.Timer1.interval(), 500);
    EXPECT_FALSE(r.f.Picture2.visible());
    EXPECT_FALSE(r.f.Label1.visible());
    EXPECT_FALSE(r.f.Shape1.visible());
}

TEST(FormLoad, ASeedRepeatsTheRandomSequence) {
    SaverRig a, b, c;
    c.env.seed = 2;
    for (SaverRig* r : {&a, &b, &c}) ASSERT_EQ(r->load(), std::nullopt);
    std::vector<float> sa, sb, sc;
    for (int i = 0; i < 20; ++i) {
        sa.push_back(a.rt.rnd());
        sb.push_back(b.rt.rnd());
        sc.push_back(c.rt.rnd());
    }
    EXPECT_EQ(sa, sb);
    EXPECT_NE(sa, sc);
    for (float v : sa) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
}

TEST(FirstFiveSeconds, TheWholeScreenIsDarkBlue) {
    SaverRig r;
    r.desktop = platform::Image{640, 480, std::vector<std::uint32_t>(640 * 480, 0xFFFFFF)};
    r.start();
    // The window shows the same colour from the moment it appears.
    EXPECT_EQ(r.display.background(), test::kDarkBluePixel);
    for (runtime::Millis t : {0, 4999}) {
        ASSERT_TRUE(r.rt.runUntil(t));
        r.rt.damageAll();
        r.rt.present();
        const auto shot = r.display.snapshot();
        for (std::size_t i = 0; i < shot.pixels.size(); ++i)
            ASSERT_EQ(shot.pixels[i], test::kDarkBluePixel) << "at t=" << t << " pixel " << i;
    }
    EXPECT_EQ(r.f.CurrentScene, 0);
    EXPECT_EQ(r.f.Timer1.enabled(), false);
    ASSERT_TRUE(r.rt.runUntil(5000));
    EXPECT_NE(r.f.CurrentScene, 0);  // the first scene starts at 5 s
}

TEST(Input, ASurfaceUnderARestingPointerGetsOneMoveThatEndsNothing) {
    SaverRig r;
    r.display.setRestingPointer(test::move(200, 150));
    r.start();
    ASSERT_TRUE(r.rt.runFor(1));
    EXPECT_TRUE(r.f.MouseSeen);
    EXPECT_EQ(r.f.LastMouseX, 3000);
    EXPECT_EQ(r.f.LastMouseY, 2250);
    // So a real move of one pixel ends the saver.
    EXPECT_FALSE(r.send(test::move(201, 150)));
    EXPECT_TRUE(r.display.pointerVisible());
}

TEST(Input, MovesOverTheFigureOrTheLabelEndNothing) {
    using test::move;
    SaverRig r;
    r.start();
    ASSERT_TRUE(r.send(move(10, 10)));               // the first move: recorded
    r.f.Picture2.setRect({1500, 1500, 1500, 1500});  // pixels 100..199
    r.f.Picture2.setVisible(true);
    r.f.Label1.setLeft(4500);  // pixel 300
    r.f.Label1.setTop(4500);
    r.f.Label1.setVisible(true);
    const auto label = r.f.Label1.screenRect();
    for (const auto& e : {move(100, 100), move(150, 170), move(199, 199), move(label.x + 1, label.y + 1),
                          move(label.x + label.width - 1, label.y + label.height - 1)})
        ASSERT_TRUE(r.send(e)) << e.x << "," << e.y;
    // The hidden frame takes no moves either way; the bare surface does.
    EXPECT_FALSE(r.send(move(200, 200)));
    EXPECT_EQ(r.rt.exitStatus(), 0);
}

TEST(Input, ACoveringChildThatHidesHandsThePointerBackToTheSurface) {
    // When the figure box or the label under the pointer is hidden, the
    // surface gets a move at the pointer's place, with no input from the user:
    // it ends the saver only if the pointer moved while it was covered.
    using test::move;
    struct Case {
        const char* what;
        platform::InputEvent first;              // recorded by the surface
        std::vector<platform::InputEvent> over;  // moves over the children, shown after the first
        bool hideLabel;                          // else the figure
        bool ends;
    };
    const Case cases[] = {
        {"figure, pointer moved onto it", move(10, 10), {move(120, 120)}, false, true},
        {"figure, pointer moved within it and back", move(120, 120), {move(130, 130), move(120, 120)}, false, false},
        {"figure, shown under a pointer that never moved", move(150, 150), {}, false, false},
        {"label, pointer moved onto it", move(10, 10), {move(305, 305), move(310, 310)}, true, true},
        {"label, shown under a pointer that never moved", move(310, 310), {}, true, false},
        {"figure hidden while the pointer is on the label", move(10, 10), {move(310, 310)}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaverRig r;
        r.start();
        ASSERT_TRUE(r.send(c.first));
        r.f.Picture2.setRect({1500, 1500, 1500, 1500});  // pixels 100..199
        r.f.Label1.setLeft(4500);                        // pixel 300
        r.f.Label1.setTop(4500);
        r.f.Picture2.setVisible(true);
        r.f.Label1.setVisible(true);
        for (const auto& e : c.over) ASSERT_TRUE(r.send(e));
        (c.hideLabel ? static_cast<runtime::Control&>(r.f.Label1) : r.f.Picture2).setVisible(false);
        EXPECT_EQ(r.rt.runFor(1), !c.ends);
        EXPECT_EQ(r.display.pointerVisible(), c.ends);
    }
}

TEST(Input, TheSurfaceHearsOfTheUncoveredPointerOnlyAfterTheHandlerThatHidTheChild) {
    // Hiding the figure in a scene's step finishes the step first; the move
    // comes from the loop, as the window system's would.
    SaverRig r;
    r.start();
    ASSERT_TRUE(r.send(test::move(10, 10)));
    r.f.Picture2.setRect({1500, 1500, 1500, 1500});
    r.f.Picture2.setVisible(true);
    ASSERT_TRUE(r.send(test::move(120, 120)));
    bool stepFinished = false;
    r.f.Timer2.onTick = [&] {
        r.f.Picture2.setVisible(false);
        stepFinished = true;
    };
    EXPECT_FALSE(r.rt.runUntil(20000));
    EXPECT_TRUE(stepFinished);
    EXPECT_EQ(r.clock.now(), 5000);
}

TEST(Input, ButtonsNeverEndItButTheFirstKeyDoes) {
    SaverRig r;
    r.start();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(r.send(test::button(50 * i, 40 * i)));
    EXPECT_FALSE(r.f.MouseSeen);  // a click is no move
    EXPECT_FALSE(r.send(test::key()));
    EXPECT_EQ(r.rt.exitStatus(), 0);
}

TEST(Input, EndInTheMiddleOfAYieldStopsTheStep) {
    // A scene that yields while an ending key is pending ends at the yield.
    SaverRig r;
    r.start();
    bool afterYield = false;
    r.f.Timer2.onTick = [&] {
        r.f.Timer2.setEnabled(false);
        r.display.pushInput(test::key());
        r.rt.yield();
        afterYield = true;
    };
    EXPECT_FALSE(r.rt.runUntil(6000));
    EXPECT_FALSE(afterYield);
    EXPECT_EQ(r.rt.exitStatus(), 0);
    EXPECT_TRUE(r.display.pointerVisible());
}

}  // namespace
