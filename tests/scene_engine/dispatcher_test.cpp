// The dispatcher on the scene timer: which scene a tick starts, how often
// each comes up, and when the next one starts.
#include "form_fixture.h"

#include "runtime/numbers.h"
#include "runtime/random.h"

#include <map>
#include <vector>

namespace sszek::test {
namespace {

// The pick the dispatcher must make from a generator in a given state.
int expectedPick(std::uint64_t seed) {
    runtime::RandomGenerator g(seed);
    const float r1 = g.next();
    const float r2 = g.next();
    int pick = static_cast<int>(runtime::Int(6.0 * r1 + 1.0));
    if (pick == 1 && r2 >= 0.999f) pick = 99;
    return pick;
}

// A new pick from a freshly seeded generator; returns the scene that started.
int pickWithSeed(FormFixture& x, std::uint64_t seed) {
    x.f.CurrentScene = 0;
    x.rt.randomize(seed);
    scenes::Timer2_Timer(x.f);
    return x.f.CurrentScene;
}

TEST(Dispatcher, FirstTickComesAfterFiveSecondsAndStartsAScene) {
    FormFixture x;
    ASSERT_TRUE(x.rt.runUntil(4999));
    EXPECT_EQ(x.f.CurrentScene, 0);
    EXPECT_EQ(x.display.pixel(320, 240), kDarkBluePixel);
    ASSERT_TRUE(x.rt.runUntil(5000));
    EXPECT_TRUE(scenes::isSceneNumber(x.f.CurrentScene)) << x.f.CurrentScene;
}

TEST(Dispatcher, PicksFollowTheRuleIncludingTheRareSwap) {
    // Seeds whose first two draws cover every branch of the rule: the swap to
    // 99, a pick of 1 kept just below the threshold, a high second draw that
    // must not touch a pick other than 1.
    std::vector<std::uint64_t> swaps, nearMisses, highOthers;
    for (std::uint64_t s = 0; s < 400000 && (swaps.size() < 3 || nearMisses.size() < 3 || highOthers.size() < 3); ++s) {
        runtime::RandomGenerator g(s);
        const float r1 = g.next(), r2 = g.next();
        const bool one = runtime::Int(6.0 * r1 + 1.0) == 1;
        if (one && r2 >= 0.999f && swaps.size() < 3) swaps.push_back(s);
        if (one && r2 >= 0.998f && r2 < 0.999f && nearMisses.size() < 3) nearMisses.push_back(s);
        if (!one && r2 >= 0.999f && highOthers.size() < 3) highOthers.push_back(s);
    }
    ASSERT_EQ(swaps.size(), 3u);
    ASSERT_EQ(nearMisses.size(), 3u);
    ASSERT_EQ(highOthers.size(), 3u);

    FormFixture x;
    for (std::uint64_t s : swaps) EXPECT_EQ(pickWithSeed(x, s), 99) << "seed " << s;
    for (std::uint64_t s : nearMisses) EXPECT_EQ(pickWithSeed(x, s), 1) << "seed " << s;
    for (std::uint64_t s : highOthers) {
        const int pick = pickWithSeed(x, s);
        EXPECT_NE(pick, 99) << "seed " << s;
        EXPECT_EQ(pick, expectedPick(s)) << "seed " << s;
    }
    for (std::uint64_t s = 1000; s < 1300; ++s) EXPECT_EQ(pickWithSeed(x, s), expectedPick(s)) << "seed " << s;
}

TEST(Dispatcher, EachSceneComesUpAboutOneTimeInSix) {
    FormFixture x({640, 480}, 20210301);
    std::map<int, int> count;
    constexpr int kPicks = 6000;
    for (int i = 0; i < kPicks; ++i) {
        x.f.CurrentScene = 0;
        scenes::Timer2_Timer(x.f);
        ++count[x.f.CurrentScene];
    }
    // 1000 expected of each; five standard deviations are about 150.
    for (int scene = 2; scene <= 6; ++scene) EXPECT_NEAR(count[scene], 1000, 150) << "scene " << scene;
    EXPECT_NEAR(count[1] + count[99], 1000, 150);
    EXPECT_LE(count[99], 8);  // 1 expected
    int total = 0;
    for (const auto& [scene, n] : count) {
        EXPECT_TRUE(scenes::isSceneNumber(scene)) << scene;
        total += n;
    }
    EXPECT_EQ(total, kPicks);
}

TEST(Dispatcher, NextSceneStartsTenMillisecondsAfterTheLastStep) {
    FormFixture x({640, 480}, 7);
    ASSERT_TRUE(x.rt.runUntil(5000));
    ASSERT_NE(x.f.CurrentScene, 0);
    runtime::Millis end = 5000;
    while (x.f.CurrentScene != 0) {
        ASSERT_LT(end, 120000) << "the first scene never ended";
        ASSERT_TRUE(x.rt.runUntil(++end));
    }
    EXPECT_EQ(x.f.Timer2.interval(), 10);
    EXPECT_TRUE(x.f.Timer2.enabled());
    ASSERT_TRUE(x.rt.runUntil(end + 9));
    EXPECT_EQ(x.f.CurrentScene, 0);
    ASSERT_TRUE(x.rt.runUntil(end + 10));
    EXPECT_NE(x.f.CurrentScene, 0);
}

struct Pace {
    int scene;
    int intervalMs;
};

class ScenePace : public ::testing::TestWithParam<Pace> {};

TEST_P(ScenePace, FirstCallSetsThePaceAndLeavesTheTimerOn) {
    FormFixture x;
    x.f.OnlyScene = static_cast<std::int16_t>(GetParam().scene);
    ASSERT_TRUE(x.rt.runUntil(5000));
    EXPECT_EQ(x.f.CurrentScene, GetParam().scene);
    EXPECT_EQ(x.f.Timer2.interval(), GetParam().intervalMs);
    EXPECT_TRUE(x.f.Timer2.enabled());
    // The second call comes one pace later, not sooner.
    ASSERT_TRUE(x.rt.runUntil(5000 + GetParam().intervalMs - 1));
    EXPECT_TRUE(x.f.Timer2.enabled());
}

INSTANTIATE_TEST_SUITE_P(Table, ScenePace,
                         ::testing::Values(Pace{1, 5000}, Pace{2, 1000}, Pace{3, 50}, Pace{4, 300}, Pace{5, 300},
                                           Pace{6, 1000}, Pace{99, 200}),
                         [](const auto& info) { return "Scene" + std::to_string(info.param.scene); });

TEST(Dispatcher, OnlySceneRunsAgainFromItsFirstCall) {
    // The terminal ends at 35000 ms with "logout"; 10 ms later it starts over
    // on a cleared screen, as if it had never run.
    FormFixture x;
    x.f.OnlyScene = 1;
    ASSERT_TRUE(x.rt.runUntil(5000));
    const platform::Image fresh = x.f.Picture1.renderedImage();
    const double freshX = x.f.Picture1.currentX(), freshY = x.f.Picture1.currentY();
    ASSERT_TRUE(x.rt.runUntil(35000));
    EXPECT_EQ(x.f.CurrentScene, 0);
    EXPECT_EQ(x.f.TerminalStep, 0);
    ASSERT_TRUE(x.rt.runUntil(35010));
    EXPECT_EQ(x.f.CurrentScene, 1);
    EXPECT_EQ(x.f.TerminalStep, 1);
    EXPECT_EQ(x.f.Timer2.interval(), 5000);
    EXPECT_DOUBLE_EQ(x.f.Picture1.currentX(), freshX);
    EXPECT_DOUBLE_EQ(x.f.Picture1.currentY(), freshY);
    EXPECT_TRUE(x.f.Picture1.renderedImage().pixels == fresh.pixels);
}

}  // namespace
}  // namespace sszek::test
