// Scene 99: 49 pledges at random places and sizes on black, the rare sigh
// always small, and the lines left standing when the scene ends.
#include "show_fixture.h"

#include "runtime/numbers.h"
#include "runtime/random.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sszek::test {
namespace {

struct Line {
    double x, y;
    int size;
    std::string text;
};

const char* const kSigh = "でも、ちょっとは休みたいなぁ…";

// The 49 lines a run prints with the program's generator seeded alike.
std::vector<Line> expectedLines(std::uint64_t seed, double W, double H) {
    struct Row {
        float bound;
        const char* text;
    };
    const Row rows[] = {{0.5f, "仕事するぞ"},
                        {0.6f, "力いっぱい仕事するぞ"},
                        {0.7f, "寝る間も惜しんで仕事するぞ"},
                        {0.8f, "倒れるまで仕事するするぞ"},
                        {0.9f, "おもいっきり仕事するぞぉ！"},
                        {0.99f, "つらいけど仕事するぞ"}};
    runtime::RandomGenerator g(seed);
    std::vector<Line> lines;
    for (int i = 0; i < 49; ++i) {
        Line l;
        l.x = runtime::Int((W - 5000) * g.next());
        l.y = runtime::Int((H - 500) * g.next() / 100) * 100;
        l.size = static_cast<int>(runtime::Int(30 * g.next())) + 8;
        const double draw = g.next();
        l.text = kSigh;
        for (const Row& r : rows)
            if (draw <= static_cast<double>(r.bound)) {
                l.text = r.text;
                break;
            }
        if (l.text == kSigh) l.size = 8;
        lines.push_back(l);
    }
    return lines;
}

// A seed whose run holds the sigh drawn at a large random size.
std::uint64_t seedWithSigh() {
    for (std::uint64_t s = 1;; ++s) {
        runtime::RandomGenerator g(s);
        for (int i = 0; i < 49; ++i) {
            g.next();
            g.next();
            const int size = static_cast<int>(runtime::Int(30 * g.next())) + 8;
            if (g.next() > 0.99f && size >= 25) return s;
        }
    }
}

struct InkBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int count = 0;
};

// White pixels that were not white before.
InkBox newInk(const platform::Image& before, const platform::Image& after) {
    InkBox b;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            if (after.at(x, y) == kWhitePixel && before.at(x, y) != kWhitePixel) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                ++b.count;
            }
    return b;
}

void playAndCheckRun(std::uint64_t seed) {
    ShowFixture x;
    runtime::PictureBox& p = x.f.Picture1;
    scenes::SceneWorkPledge(x.f, true);
    EXPECT_EQ(x.f.CurrentScene, 99);
    EXPECT_EQ(x.f.Timer2.interval(), 200);
    EXPECT_EQ(p.backColor(), 0u);
    EXPECT_EQ(p.foreColor(), 0xFFFFFFu);
    EXPECT_TRUE(p.fontBold());
    x.rt.randomize(seed);
    const double W = x.rt.screenWidth(), H = x.rt.screenHeight();
    const std::vector<Line> lines = expectedLines(seed, W, H);

    platform::Image before = p.renderedImage();
    for (std::uint32_t px : before.pixels) ASSERT_EQ(px, kBlackPixel);
    for (int i = 0; i < 49; ++i) {
        SCOPED_TRACE(i);
        const Line& l = lines[i];
        // The bounds, whatever the draws.
        EXPECT_GE(l.x, 0);
        EXPECT_LT(l.x, W - 5000);
        EXPECT_GE(l.y, 0);
        EXPECT_LT(l.y, H - 500);
        EXPECT_EQ(static_cast<long>(l.y) % 100, 0);
        EXPECT_GE(l.size, 8);
        EXPECT_LE(l.size, 37);

        x.rt.runFor(200);
        ASSERT_EQ(x.f.CurrentScene, 99);
        EXPECT_EQ(x.f.PledgeStep, i + 2);
        EXPECT_EQ(p.fontSize(), l.size);
        // One line printed at (x, y): the print position went down one line
        // of that text at that size.
        const runtime::SjisString text = scenes::S(l.text.c_str());
        EXPECT_DOUBLE_EQ(p.currentY(), l.y + p.textHeight(text));
        EXPECT_EQ(p.currentX(), 0);

        // Its ink lies in the text's box from (x, y) and starts near it.
        const platform::Image after = p.renderedImage();
        const InkBox ink = newInk(before, after);
        const double left = l.x / 15, top = l.y / 15;
        const double right = left + p.textWidth(text) / 15, bottom = top + p.textHeight(text) / 15;
        EXPECT_GT(ink.count, 0);
        if (ink.count > 0) {
            EXPECT_GE(ink.x0, left - 1);
            EXPECT_LE(ink.x1, std::min(right + 1, 639.0));
            EXPECT_GE(ink.y0, top - 1);
            EXPECT_LE(ink.y1, std::min(bottom + 1, 479.0));
            // Where nothing was printed before, the ink starts within the
            // first character's width of x.
            bool untouched = true;
            for (int py = std::max(0, static_cast<int>(top)); py < std::min(480, static_cast<int>(bottom)); ++py)
                for (int px = std::max(0, static_cast<int>(left)); px < std::min(640, static_cast<int>(right)); ++px)
                    untouched = untouched && before.at(px, py) == kBlackPixel;
            if (untouched) {
                EXPECT_LT(ink.x0, left + l.size * 96.0 / 72.0);
            }
        }
        before = after;
    }
    // The tick that finds the count at 50 ends the scene and prints nothing.
    x.rt.runFor(200);
    EXPECT_EQ(x.f.CurrentScene, 0);
    EXPECT_EQ(x.f.PledgeStep, 0);
    EXPECT_EQ(x.f.Timer2.interval(), 10);
    const platform::Image last = p.renderedImage();
    EXPECT_EQ(newInk(before, last).count, 0);
    EXPECT_EQ(last.pixels, before.pixels);  // the lines stay on the black screen
}

TEST(PledgeScene, FortyNineLinesWithinTheirBounds) {
    for (std::uint64_t seed : {1u, 2u, 77u}) {
        SCOPED_TRACE(seed);
        playAndCheckRun(seed);
    }
}

TEST(PledgeScene, TheSighIsAlwaysEightPoints) {
    const std::uint64_t seed = seedWithSigh();
    const std::vector<Line> lines = expectedLines(seed, 9600, 7200);
    ASSERT_TRUE(std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.text == kSigh; }));
    playAndCheckRun(seed);
}

TEST(PledgeScene, LinesStayUntilTheNextSceneClearsTheSurface) {
    ShowFixture x;
    x.f.OnlyScene = 99;
    ASSERT_TRUE(x.rt.runUntil(5000 + 50 * 200));
    EXPECT_EQ(x.f.CurrentScene, 0);
    const platform::Image done = x.display.snapshot();
    EXPECT_GT(std::count(done.pixels.begin(), done.pixels.end(), kWhitePixel), 1000);
    // The next run's first call, 10 ms later, clears to black.
    ASSERT_TRUE(x.rt.runUntil(5000 + 50 * 200 + 10));
    EXPECT_EQ(x.f.CurrentScene, 99);
    const platform::Image cleared = x.display.snapshot();
    EXPECT_EQ(std::count(cleared.pixels.begin(), cleared.pixels.end(), kBlackPixel),
              static_cast<long>(cleared.pixels.size()));
}

}  // namespace
}  // namespace sszek::test
