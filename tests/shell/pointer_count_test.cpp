// The pointer's display count through every way in and out: the hiding loop
// of the load handler, the first and later mouse moves, a key, a close from
// outside, a run-time error, and the two early ends that never touch it.
#include <gtest/gtest.h>

#include "saver_rig.h"

namespace {

using namespace sszek;
using test::SaverRig;

TEST(PointerCount, LoadHidesThePointerDownToMinusOne) {
    // Start count, count after the load.
    const struct {
        std::int16_t start, after;
    } cases[] = {
        {0, -1},
        {1, -1},
        {5, -1},
        // Already below zero: one more step, and the loop ends.
        {-1, -2},
        {-2, -3},
        {-32768 + 1, -32768},
    };
    for (const auto& c : cases) {
        SaverRig r;
        r.rt.setPointerCount(c.start);
        ASSERT_EQ(r.load(), std::nullopt) << c.start;
        EXPECT_EQ(r.f.PointerCount, c.after) << c.start;
        EXPECT_EQ(r.rt.pointerCount(), c.after) << c.start;
        EXPECT_FALSE(r.display.pointerVisible()) << c.start;
    }
}

TEST(PointerCount, ConfigureSwitchAndSecondCopyLeaveItAlone) {
    SaverRig about("/c");
    EXPECT_EQ(about.load(), 0);
    EXPECT_EQ(about.rt.pointerCount(), 0);
    EXPECT_TRUE(about.display.pointerVisible());

    SaverRig second;
    second.anotherCopyRuns = true;
    EXPECT_EQ(second.load(), 0);
    EXPECT_EQ(second.rt.pointerCount(), 0);
    EXPECT_TRUE(second.display.pointerVisible());
}

// Ways out after a load from count 0 (so -1), and from -2 as the rules give
// them: each ends the program with status 0.
struct WayOut {
    const char* name;
    std::int16_t before;
    std::vector<platform::InputEvent> events;
    std::int16_t after;
    bool visible;
};

TEST(PointerCount, EveryWayOutOfTheRun) {
    using test::move;
    const WayOut cases[] = {
        {"second move elsewhere", -1, {move(100, 100), move(101, 100)}, 0, true},
        {"move one pixel down", -1, {move(100, 100), move(100, 101)}, 0, true},
        {"move one pixel up-left", -1, {move(100, 100), move(99, 99)}, 0, true},
        {"key", -1, {test::key()}, 0, true},
        {"key after the first move", -1, {move(5, 5), test::key()}, 0, true},
        {"close from outside", -1, {test::closeRequest()}, 0, true},
        // From -2 the move makes one call; the key and the close loop twice.
        {"move from -2", -2, {move(100, 100), move(200, 100)}, -1, false},
        {"key from -2", -2, {test::key()}, 0, true},
        {"close from -2", -2, {test::closeRequest()}, 0, true},
    };
    for (const auto& c : cases) {
        SaverRig r;
        r.start();
        r.rt.setPointerCount(c.before);
        r.f.PointerCount = c.before;
        bool running = true;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            ASSERT_TRUE(running) << c.name << ": ended before event " << i;
            running = r.send(c.events[i]);
        }
        EXPECT_FALSE(running) << c.name;
        EXPECT_EQ(r.rt.exitStatus(), 0) << c.name;
        EXPECT_EQ(r.f.PointerCount, c.after) << c.name;
        EXPECT_EQ(r.rt.pointerCount(), c.after) << c.name;
        EXPECT_EQ(r.display.pointerVisible(), c.visible) << c.name;
    }
}

TEST(PointerCount, InputThatEndsNothingKeepsItHidden) {
    using test::move;
    SaverRig r;
    r.start();
    // The first move, the same place again, and buttons.
    for (const auto& e : {move(320, 240), move(320, 240), test::button(320, 240), test::button(0, 0), move(320, 240)})
        ASSERT_TRUE(r.send(e));
    EXPECT_EQ(r.rt.pointerCount(), -1);
    EXPECT_FALSE(r.display.pointerVisible());
    EXPECT_TRUE(r.f.MouseSeen);
    EXPECT_EQ(r.f.LastMouseX, 320 * 15);
    EXPECT_EQ(r.f.LastMouseY, 240 * 15);
}

TEST(PointerCount, ARestingPointerOnABigScreenIsNeverAMove) {
    using test::move;
    // Screens and resting places far beyond what 16-bit twips can hold
    // (2,184 px at 15 twips a pixel).
    const struct {
        platform::PixelSize screen;
        int x, y;
    } cases[] = {
        {{7680, 4320}, 3840, 2160}, {{7680, 4320}, 7679, 4319}, {{5120, 1440}, 5119, 1439},
        {{3840, 2160}, 2185, 0},    {{4400, 1080}, 4399, 540},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) + " at " +
                     std::to_string(c.x) + "," + std::to_string(c.y));
        SaverRig r("", c.screen);
        r.start();
        ASSERT_TRUE(r.send(move(c.x, c.y)));
        // A minute of the show, with the resting place told again now and then
        // (as when a figure over it hides).
        for (int second = 0; second < 60; ++second) {
            ASSERT_TRUE(r.send(move(c.x, c.y))) << "ended after " << second << " s";
            ASSERT_TRUE(r.rt.runFor(1000)) << "ended after " << second << " s";
        }
        EXPECT_FALSE(r.display.pointerVisible());
        EXPECT_FALSE(r.send(move(c.x - 1, c.y))) << "a real move must still end it";
        EXPECT_EQ(r.rt.exitStatus(), 0);
    }
}

TEST(PointerCount, RunTimeErrorRestoresIt) {
    SaverRig r;
    r.start();
    runtime::ExternalLibrary missing("no-such-library-for-sszek.so");
    runtime::ExternalRoutine<void(char*)> routine(missing, "Zek");
    char buffer[80] = {};
    try {
        routine(buffer);
        FAIL() << "a missing library must be reported";
    } catch (const runtime::RuntimeFailure& failure) {
        const std::string message = failure.what();
        EXPECT_EQ(message.rfind("sszek: ", 0), 0u) << message;
        EXPECT_NE(message.find("no-such-library-for-sszek.so"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    shell::restorePointer(r.f);
    EXPECT_EQ(r.rt.pointerCount(), 0);
    EXPECT_TRUE(r.display.pointerVisible());
}

TEST(PointerCount, RestoreFromFurtherDownAndWhenAlreadyShown) {
    const struct { std::int16_t before, after; } cases[] = {{-1, 0}, {-4, 0}, {0, 0}, {2, 2}};
    for (const auto& c : cases) {
        SaverRig r;
        r.rt.setPointerCount(c.before);
        shell::restorePointer(r.f);
        EXPECT_EQ(r.rt.pointerCount(), c.after) << c.before;
        EXPECT_TRUE(r.display.pointerVisible()) << c.before;
    }
}

TEST(PointerCount, ARoutineMissingFromTheLibraryIsReportedByName) {
    // The aphorism library, which lacks the routine, from its place beside
    // the program.
    runtime::ExternalLibrary library("zekdll2.so");
    runtime::ExternalRoutine<void(char*)> routine(library, "NoSuchRoutine");
    try {
        char b[4];
        routine(b);
        FAIL() << "a missing routine must be reported";
    } catch (const runtime::RuntimeFailure& failure) {
        const std::string message = failure.what();
        EXPECT_EQ(message.rfind("sszek: ", 0), 0u) << message;
        EXPECT_NE(message.find("zekdll2.so"), std::string::npos) << message;
        EXPECT_NE(message.find("NoSuchRoutine"), std::string::npos) << message;
    }
}

}  // namespace
