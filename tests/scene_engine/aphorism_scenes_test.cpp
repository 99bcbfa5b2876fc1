// The three aphorism scenes and the fetch they share: what the library's
// sentence becomes, and where and how the label shows on every tick.
#include "form_fixture.h"

#include "runtime/numbers.h"

#include <cmath>
#include <string>
#include <vector>

namespace sszek::test {
namespace {

using scenes::S;

// ---- FetchAphorism --------------------------------------------------------

TEST(KeepThroughFullStop, SearchesCharacterByCharacter) {
    // "。" is 81 42. In 8A 81 followed by 'B' (42) a byte-wise search would
    // find it at the trail byte of 8A 81.
    const std::string falseStop =
        "\x8A\x81"
        "B";
    const std::string stop = "\x81\x42";
    struct Case {
        std::string buffer, kept;
    };
    // A buffer without a full stop yields an empty string; otherwise the first stop ends the text,
    // so of two in a row one is kept. The explicit length 10 keeps the three zero bytes after the
    // seven characters of "no stop", which a plain literal would lose.
    const Case cases[] = {
        {falseStop + "xyz" + stop + "tail", falseStop + "xyz" + stop},
        {falseStop + std::string(10, ' '), ""},
        {stop + "rest", stop},
        {"abc" + stop + stop, "abc" + stop},
        {std::string("no stop\0\0\0", 10), ""},
        {S("感謝とは、偉大なる睡眠である。").bytes() + std::string(1, '\0') + "。",
         S("感謝とは、偉大なる睡眠である。").bytes()},
    };
    for (const Case& c : cases) EXPECT_EQ(scenes::keepThroughFullStop(c.buffer).bytes(), c.kept);
}

TEST(FetchAphorism, KeepsTheLibrarysSentenceThroughItsFullStop) {
    FormFixture x;  // the library seeded with 0 when it loads
    EXPECT_FALSE(x.f.AphorismLibrary.loaded());
    EXPECT_EQ(scenes::FetchAphorism(x.f), S("感謝とは、偉大なる睡眠である。"));
    EXPECT_TRUE(x.f.AphorismLibrary.loaded());
    for (int i = 0; i < 200; ++i) {
        const std::string kept = scenes::FetchAphorism(x.f).bytes();
        // The size is checked first because substr at size() - 2 would throw on a shorter string,
        // the subtraction wrapping round to a huge value.
        ASSERT_GE(kept.size(), 2u);
        EXPECT_EQ(kept.substr(kept.size() - 2), "\x81\x42");
        EXPECT_EQ(kept.find('\0'), std::string::npos);
        // The position of the first full stop equals the length in characters, so it is the last
        // character and no earlier stop was passed over.
        EXPECT_EQ(runtime::sjisFind(kept, "\x81\x42"), runtime::sjisLength(kept));
    }
}

TEST(FetchAphorism, LibraryLoadsOnlyAtTheFirstAphorismScene) {
    FormFixture x;
    x.f.OnlyScene = 1;
    ASSERT_TRUE(x.rt.runUntil(36000));  // a whole terminal scene
    EXPECT_FALSE(x.f.AphorismLibrary.loaded());
    scenes::SceneFadeAphorism(x.f, true);
    EXPECT_TRUE(x.f.AphorismLibrary.loaded());
}

// ---- Scroll ---------------------------------------------------------------

// Starts the scroll scene at 5000 ms.
struct Scrolling : FormFixture {
    // OnlyScene is set before the clock runs, so that the scene that starts at 5000 ms is this
    // one. The checks are EXPECT because a failing ASSERT returns from the function in a way a
    // constructor does not allow.
    explicit Scrolling(std::uint64_t seed = 1) : FormFixture({640, 480}, seed) {
        f.OnlyScene = 3;
        EXPECT_TRUE(rt.runUntil(5000));
        EXPECT_EQ(f.CurrentScene, 3);
    }
    // Runs tick after tick (50 ms apart) until the scene ends; returns the tick.
    int ticksToEnd() {
        // The bound of 2000 ticks, 100 seconds of virtual time, makes a scene that never ends
        // return -1 instead of looping for ever.
        for (int tick = 1; tick < 2000; ++tick) {
            EXPECT_TRUE(rt.runUntil(5000 + 50 * tick));
            if (f.CurrentScene != 3) return tick;
        }
        return -1;
    }
};

TEST(Scroll, NothingShowsUntilTheFirstTickPutsTheLabelAtTheRightEdge) {
    Scrolling x;
    runtime::Label& label = x.f.Label1;
    EXPECT_FALSE(label.visible());
    EXPECT_DOUBLE_EQ(label.left(), x.W());
    EXPECT_EQ(label.fontSize(), 48);
    EXPECT_EQ(label.foreColor(), shell::kWhite);
    EXPECT_EQ(label.caption(), S("感謝とは、偉大なる睡眠である。"));
    // An empty rectangle leaves nothing out, so the whole screen must be bare.
    EXPECT_EQ(inkOutside(x.display, {0, 0, 0, 0}), 0);
    ASSERT_TRUE(x.rt.runUntil(5049));
    EXPECT_EQ(inkOutside(x.display, {0, 0, 0, 0}), 0);

    ASSERT_TRUE(x.rt.runUntil(5050));
    EXPECT_TRUE(label.visible());
    EXPECT_DOUBLE_EQ(label.left(), x.W() - 100);
    const platform::PixelRect shown = onScreen(label, x.display.screen().size);
    EXPECT_EQ(shown.x, 633);  // 9500 twips, 633.3 pixels
    EXPECT_EQ(inkOutside(x.display, shown), 0);
    EXPECT_GT(brightestRed(x.display, shown), 200);
    ASSERT_TRUE(x.rt.runUntil(5100));
    EXPECT_DOUBLE_EQ(label.left(), x.W() - 200);
}

TEST(Scroll, TopIsAWholeRandomTwipWithTheLineInsideTheScreen) {
    std::vector<double> tops;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        Scrolling x(seed);
        const double top = x.f.Label1.top();
        EXPECT_EQ(top, std::floor(top));
        EXPECT_GE(top, 0);
        EXPECT_LT(top, x.H() - x.f.Label1.height());
        tops.push_back(top);
    }
    // std::unique drops only neighbouring duplicates, hence the sort. More than 8 different tops
    // out of 12 seeds are asked for, which leaves room for chance repeats.
    std::sort(tops.begin(), tops.end());
    EXPECT_GT(std::unique(tops.begin(), tops.end()) - tops.begin(), 8);
}

TEST(Scroll, EndsOnTheTickThatTakesTheRightEdgePastTheLeftEdge) {
    struct Case {
        double labelWidth;  // twips
        int endTick;
    };
    // ⌈(9600 + width) / 100⌉; 2000 lands exactly on −Width on tick 116.
    const Case cases[] = {{19995, 296}, {2000, 116}, {2001, 117}, {1999, 116}, {15000, 246}};
    for (const Case& c : cases) {
        Scrolling x;
        // Set after the scene's first call, so the end tick depends on this width and not on the
        // font's metrics. With 2000, tick 116 puts left at 9600 - 11600 = -2000 and the scene
        // ends; with 2001 one twip is still on the screen then and tick 117 is needed.
        x.f.Label1.setWidth(c.labelWidth);
        const int end = x.ticksToEnd();
        EXPECT_EQ(end, c.endTick) << "width " << c.labelWidth;
        EXPECT_FALSE(x.f.Label1.visible());
        EXPECT_EQ(x.f.Timer2.interval(), 10);
        EXPECT_EQ(x.f.ScrollStep, 0);
    }
}

TEST(Scroll, TheLibrarysOwnSentenceCrossesTheWholeScreen) {
    Scrolling x;
    const double width = x.f.Label1.width();
    ASSERT_GT(width, 0);
    const int end = x.ticksToEnd();
    EXPECT_EQ(end, static_cast<int>(std::ceil((x.W() + width) / 100)));
    // Once ended nothing of it is left on the screen.
    EXPECT_EQ(inkOutside(x.display, {0, 0, 0, 0}), 0);
}

TEST(Scroll, EachTickComposesOnlyWhereTheLabelWasAndIs) {
    Scrolling x;
    ASSERT_TRUE(x.rt.runUntil(5000 + 50 * 60));
    const platform::PixelRect at = x.f.Label1.screenRect();
    ASSERT_TRUE(x.rt.runUntil(5000 + 50 * 61));
    long area = 0;
    for (const auto& r : x.display.lastDamage()) area += static_cast<long>(r.width) * r.height;
    EXPECT_GT(area, 0);
    // The label's rectangle plus the seven pixels it moved, never the screen.
    EXPECT_LE(area, static_cast<long>(at.width + 8) * at.height);
}

// ---- Fade -----------------------------------------------------------------

// Scene `Scene` alone, past its first call at 5 s; its steps come every 300 ms.
template <std::int16_t Scene>
struct InScene : FormFixture {
    explicit InScene(platform::PixelSize size = {640, 480}) : FormFixture(size) {
        f.OnlyScene = Scene;
        EXPECT_TRUE(rt.runUntil(5000));
        EXPECT_EQ(f.CurrentScene, Scene);
    }
    // Ticks are counted from the scene's first call, so tick 1 is at 5300 ms. Going from tick 2
    // straight to 40 still runs the ones between, because runUntil carries the clock through them.
    bool toTick(int k) { return rt.runUntil(5000 + 300 * k); }
};

using Fading = InScene<4>;

TEST(Fade, GreyLevelOfEveryPhase) {
    Fading x;
    runtime::Label& label = x.f.Label1;
    EXPECT_TRUE(label.visible());
    EXPECT_EQ(label.foreColor(), shell::kBlack);
    const double left = label.left(), top = label.top();
    struct Case {
        int tick, level;
    };
    // The level at tick k of the rise is floor(6.4 * k) - 1: 5 at tick 1, 11 at tick 2, 255 at
    // tick 40. It stays at 255 through tick 109, and tick 110 shows the level of tick 39,
    // floor(249.6) - 1 = 248.
    const Case cases[] = {{1, 5},     {2, 11},    {40, 255},  {41, 255}, {49, 255}, {99, 255},
                          {100, 255}, {109, 255}, {110, 248}, {148, 5},  {149, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(x.toTick(c.tick));
        ASSERT_EQ(x.f.CurrentScene, 4) << "tick " << c.tick;
        EXPECT_EQ(label.foreColor(), runtime::RGB(c.level, c.level, c.level)) << "tick " << c.tick;
        EXPECT_TRUE(label.visible());
        EXPECT_EQ(label.left(), left);
        EXPECT_EQ(label.top(), top);
        const platform::PixelRect shown = onScreen(label, x.display.screen().size);
        // Where a stroke covers a whole pixel the screen shows the level.
        EXPECT_EQ(brightestRed(x.display, shown), c.level) << "tick " << c.tick;
    }
    // Tick 149 is black but still visible; hiding the label and leaving the scene take one more
    // tick.
    ASSERT_TRUE(x.toTick(150));
    EXPECT_FALSE(label.visible());
    EXPECT_EQ(x.f.CurrentScene, 0);
    EXPECT_EQ(x.f.Timer2.interval(), 10);
    EXPECT_EQ(inkOutside(x.display, {0, 0, 0, 0}), 0);
}

TEST(Fade, FadeInAndOutMirrorEachOther) {
    Fading x;
    std::vector<runtime::Colour> in(41), out(150);
    for (int k = 1; k <= 149; ++k) {
        ASSERT_TRUE(x.toTick(k));
        if (k <= 40) in[k] = x.f.Label1.foreColor();
        if (k >= 109) out[k] = x.f.Label1.foreColor();
    }
    for (int k = 1; k <= 40; ++k) {
        const int level = std::min(255, static_cast<int>(std::floor(k * 6.4)) - 1);
        EXPECT_EQ(runtime::redOf(in[k]), level) << k;
        // Tick 148 pairs with tick 1 and tick 109 with tick 40. Black at tick 149 has no partner
        // here and is checked in the test above.
        EXPECT_EQ(out[149 - k], in[k]) << k;
    }
}

TEST(Fade, CentredAtTheFirstSizeThatIsNarrowerThanTheScreen) {
    // The sentence's 15 characters at 60 points are 1200 pixels: they fit
    // 1920 pixels as they are and must come down in steps of 2 points on the
    // narrower screens.
    for (platform::PixelSize size :
         {platform::PixelSize{1920, 1080}, platform::PixelSize{640, 480}, platform::PixelSize{320, 240}}) {
        Fading x(size);
        runtime::Label& label = x.f.Label1;
        const double s = label.fontSize();
        EXPECT_EQ(std::fmod(60 - s, 2), 0);
        EXPECT_LT(label.width(), x.W());
        // The next size up must not fit, which shows that the search stopped at the first size
        // that does. measure gives pixels, and 15 twips a pixel makes them comparable with W().
        if (s < 60) {
            runtime::FontSpec larger = label.font();
            larger.sizePoints = s + 2;
            const auto e = x.rt.text().measure(larger, label.caption().toUtf8());
            EXPECT_GE(e.width * 15, x.W()) << "size " << s << " on " << size.width;
        }
        EXPECT_DOUBLE_EQ(label.left(), (x.W() - label.width()) / 2);
        EXPECT_EQ(label.top(), std::floor(label.top()));
        EXPECT_GE(label.top(), 0);
        EXPECT_LT(label.top(), x.H() - label.height());
        if (size.width == 1920) {
            EXPECT_EQ(s, 60);
        } else {
            EXPECT_LT(s, 60);
        }
    }
}

// ---- Shrink ---------------------------------------------------------------

using Shrinking = InScene<5>;

// The 160 points are a starting value: the label stays hidden until tick 1, which has already
// brought it down to 152.
TEST(Shrink, FirstCallPreparesTheHiddenLabelAt160Points) {
    Shrinking x;
    EXPECT_FALSE(x.f.Label1.visible());
    EXPECT_EQ(x.f.Label1.fontSize(), 160);
    EXPECT_EQ(x.f.Label1.foreColor(), shell::kWhite);
    EXPECT_EQ(inkOutside(x.display, {0, 0, 0, 0}), 0);
}

TEST(Shrink, ShrinksFromTheReportedSizeCentredUntilItFitsThenHolds29Ticks) {
    for (platform::PixelSize size : {platform::PixelSize{640, 480}, platform::PixelSize{320, 240}}) {
        Shrinking x(size);
        runtime::Label& label = x.f.Label1;
        const std::vector<double> published{152, 144, 137, 130, 124, 118, 112, 106, 101, 96, 91, 86, 82, 78,
                                            74,  70,  66,  63,  60,  57,  54,  51,  48,  46, 44, 42, 40};
        double previous = 160;
        int fitTick = 0;
        for (int k = 1; fitTick == 0; ++k) {
            ASSERT_LT(k, 200);
            ASSERT_TRUE(x.toTick(k));
            const double s = label.fontSize();
            // A twentieth of the size, rounded half to even, but at least 2. From 160 that is 8,
            // giving 152; from 130 it is 6.5, rounded to 6, giving 124. Below 30 points the
            // quotient rounds to 1 or 0, so the minimum takes over; without it the size would stop
            // changing at 10.
            const double step = std::max<double>(2, runtime::CInt(previous / 20));
            EXPECT_EQ(s, previous - step) << "tick " << k;
            EXPECT_GE(previous - s, 2);
            if (static_cast<std::size_t>(k) <= published.size()) {
                EXPECT_EQ(s, published[k - 1]) << "tick " << k;
            }
            EXPECT_TRUE(label.visible());
            EXPECT_DOUBLE_EQ(label.left(), (x.W() - label.width()) / 2);
            EXPECT_DOUBLE_EQ(label.top(), (x.H() - label.height()) / 2);
            // A label exactly as wide as the screen counts as fitting here, while the fade asks
            // for a narrower one.
            if (label.width() <= x.W()) fitTick = k;
            previous = s;
        }
        const double fitted = label.fontSize();
        // The tick that first fits and the 28 after it show the label at one size, 29 ticks or 8.7
        // seconds; the 29th after it hides the label and ends the scene.
        for (int k = fitTick + 1; k < fitTick + 29; ++k) {
            ASSERT_TRUE(x.toTick(k));
            EXPECT_TRUE(label.visible()) << "tick " << k;
            EXPECT_EQ(label.fontSize(), fitted);
            EXPECT_EQ(x.f.CurrentScene, 5);
        }
        ASSERT_TRUE(x.toTick(fitTick + 29));
        EXPECT_FALSE(label.visible());
        EXPECT_EQ(x.f.CurrentScene, 0);
        EXPECT_EQ(x.f.Timer2.interval(), 10);
    }
}

TEST(Shrink, NothingIsLeftOutsideTheLabelsBox) {
    // The large first lines have voicing marks and strokes that reach beyond
    // the line's box; a label is clipped to its box, so each step leaves only
    // the surface behind.
    for (std::uint16_t aphorismSeed : {0, 7, 12, 31}) {
        FormFixture x({640, 480}, 1, aphorismSeed);
        x.f.OnlyScene = 5;
        ASSERT_TRUE(x.rt.runUntil(5000));
        // The scene is tested before the tick runs, so the body also sees the tick that ends it;
        // the label is hidden then, the box is empty and the whole screen must be bare.
        for (int k = 1; x.f.CurrentScene == 5; ++k) {
            ASSERT_LT(k, 200);
            ASSERT_TRUE(x.rt.runUntil(5000 + 300 * k));
            const auto& label = x.f.Label1;
            const platform::PixelRect box =
                label.visible() ? onScreen(label, x.display.screen().size) : platform::PixelRect{};
            ASSERT_EQ(inkOutside(x.display, box), 0) << "library seed " << aphorismSeed << ", tick " << k;
        }
    }
}

// With no width to shrink, the label fits at tick 1, so the end comes at tick 1 + 29 = 30, the
// same hold as for a real sentence.
TEST(Shrink, AnEmptyCaptionFitsOnTheFirstTick) {
    Shrinking x;
    x.f.Label1.setCaption({});
    ASSERT_TRUE(x.toTick(1));
    EXPECT_EQ(x.f.ShrinkStep, 2);
    ASSERT_TRUE(x.toTick(29));
    EXPECT_EQ(x.f.CurrentScene, 5);
    ASSERT_TRUE(x.toTick(30));
    EXPECT_EQ(x.f.CurrentScene, 0);
}

}  // namespace
}  // namespace sszek::test
