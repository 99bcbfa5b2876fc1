// Timers on the virtual clock: the restart rule, and what a yield inside a
// handler may run.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "runtime/runtime.h"

#include <vector>

namespace {

using namespace sszek;

struct TimerRig {
    platform::HeadlessPlatform display{{{64, 48}, 15.0, 15.0}};
    runtime::VirtualClock clock{1614592800};
    runtime::Runtime rt{display, clock};
};

TEST(Timers, FiresEachIntervalWhileEnabled) {
    TimerRig r;
    runtime::Timer t(r.rt, "T", 500, true);
    std::vector<runtime::Millis> ticks;
    t.onTick = [&] { ticks.push_back(r.clock.now()); };
    r.rt.runUntil(2000);
    EXPECT_EQ(ticks, (std::vector<runtime::Millis>{500, 1000, 1500, 2000}));
}

TEST(Timers, DisabledTimerNeverTicks) {
    TimerRig r;
    runtime::Timer blink(r.rt, "Timer1", 500, false);
    int ticks = 0;
    blink.onTick = [&] { ++ticks; };
    r.rt.runUntil(10000);
    EXPECT_EQ(ticks, 0);
}

TEST(Timers, SwitchingOffAndOnRestartsTheCountdown) {
    TimerRig r;
    runtime::Timer scene(r.rt, "Timer2", 1000, true);
    runtime::Timer other(r.rt, "Other", 700, true);
    std::vector<runtime::Millis> ticks;
    scene.onTick = [&] { ticks.push_back(r.clock.now()); };
    other.onTick = [&] {
        other.setEnabled(false);
        // Off and on again at 700 ms: the next tick is a whole interval away.
        scene.setEnabled(false);
        scene.setEnabled(true);
    };
    r.rt.runUntil(2700);
    EXPECT_EQ(ticks, (std::vector<runtime::Millis>{1700, 2700}));
}

TEST(Timers, EnablingAnEnabledTimerKeepsItsCountdown) {
    TimerRig r;
    runtime::Timer scene(r.rt, "Timer2", 1000, true);
    runtime::Timer other(r.rt, "Other", 700, true);
    std::vector<runtime::Millis> ticks;
    scene.onTick = [&] { ticks.push_back(r.clock.now()); };
    other.onTick = [&] {
        other.setEnabled(false);
        scene.setEnabled(true);
    };
    r.rt.runUntil(2000);
    EXPECT_EQ(ticks, (std::vector<runtime::Millis>{1000, 2000}));
}

TEST(Timers, HandlerThatSwitchesItselfOffAndOnPacesFromItsEnd) {
    // The scene protocol: off on entry, on at exit, so the next step comes
    // one interval after the step ended, however long the step took.
    TimerRig r;
    runtime::Timer scene(r.rt, "Timer2", 300, true);
    std::vector<runtime::Millis> ticks;
    scene.onTick = [&] {
        scene.setEnabled(false);
        ticks.push_back(r.clock.now());
        r.clock.advanceTo(r.clock.now() + 120);  // the step's own work
        scene.setEnabled(true);
    };
    r.rt.runUntil(1300);
    EXPECT_EQ(ticks, (std::vector<runtime::Millis>{300, 720, 1140}));
}

TEST(Timers, YieldRunsADueBlinkTickButNeverTheDisabledSceneTimer) {
    TimerRig r;
    runtime::Timer scene(r.rt, "Timer2", 5000, true);
    runtime::Timer blink(r.rt, "Timer1", 500, false);
    std::vector<std::string> log;
    blink.onTick = [&] { log.push_back("blink@" + std::to_string(r.clock.now())); };
    int sceneCalls = 0;
    scene.onTick = [&] {
        ++sceneCalls;
        scene.setEnabled(false);
        log.push_back("scene@" + std::to_string(r.clock.now()));
        if (sceneCalls == 1) {
            blink.setEnabled(true);
            // A long step: the blink tick and a whole scene interval fall due.
            r.clock.advanceTo(r.clock.now() + 6000);
            r.rt.yield();
            log.push_back("after yield");
        }
        scene.setEnabled(true);
    };
    r.rt.runUntil(11000);
    // One blink tick, however many intervals the step took.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "scene@5000");
    EXPECT_EQ(log[1], "blink@11000");
    EXPECT_EQ(log[2], "after yield");
    // The scene timer was re-armed at the end of the step (11000 ms).
    EXPECT_EQ(sceneCalls, 1);
    r.rt.runUntil(16000);
    EXPECT_EQ(sceneCalls, 2);
    EXPECT_NE(std::find(log.begin(), log.end(), "scene@16000"), log.end());
}

TEST(Timers, YieldInsideItsOwnHandlerDoesNotReenterAnEnabledTimer) {
    TimerRig r;
    runtime::Timer scene(r.rt, "Timer2", 100, true);
    int depth = 0, maxDepth = 0, calls = 0;
    scene.onTick = [&] {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        r.clock.advanceTo(r.clock.now() + 250);
        r.rt.yield();
        --depth;
    };
    r.rt.runUntil(1000);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(maxDepth, 1);
}

TEST(Timers, EndInsideAHandlerStopsEverything) {
    TimerRig r;
    runtime::Timer a(r.rt, "A", 100, true);
    runtime::Timer b(r.rt, "B", 100, true);
    int bTicks = 0;
    a.onTick = [&] { r.rt.end(0); };
    b.onTick = [&] { ++bTicks; };
    EXPECT_FALSE(r.rt.runUntil(1000));
    EXPECT_TRUE(r.rt.ended());
    EXPECT_EQ(r.rt.exitStatus(), 0);
    EXPECT_EQ(bTicks, 0);
    EXPECT_FALSE(r.rt.runUntil(2000));
    EXPECT_EQ(bTicks, 0);
}

}  // namespace
