// Scene 2: the figure's measures, its pixels, and the flashing squares as the
// scene timer plays them.
#include "show_fixture.h"

#include "runtime/numbers.h"
#include "runtime/random.h"

#include <cmath>
#include <vector>

namespace sszek::test {
namespace {

// A seed whose first draw picks the wanted figure colour (below 0.5: black).
std::uint64_t seedForColour(bool black) {
    for (std::uint64_t s = 1;; ++s) {
        runtime::RandomGenerator g(s);
        if ((g.next() < 0.5f) == black) return s;
    }
}

// Draws one figure of the given side (twips) into the hidden figure box.
platform::Image drawFigure(ShowFixture& x, double side, bool black) {
    x.f.Picture2.setRect({0, 0, side, side});
    x.rt.randomize(seedForColour(black));
    scenes::DrawFigure(x.f);
    return x.f.Picture2.renderedImage();
}

// The run of `colour` pixels in row y between columns [from, to): its length
// and its middle column.
struct PixelRun {
    int length = 0;
    double middle = 0;
};
PixelRun runIn(const platform::Image& img, int y, int from, int to, std::uint32_t colour) {
    int first = -1, last = -1;
    for (int x = from; x < to; ++x) {
        if (img.at(x, y) != colour) continue;
        if (first < 0) first = x;
        last = x;
    }
    if (first < 0) return {};
    return {last - first + 1, (first + last) / 2.0};
}

struct Measures {
    int side, shift, thick, thin;
};

TEST(FigureMeasures, ShiftAndPenWidthsFollowTheSide) {
    // One twip per pixel, so the shift can be read off in pixels. Sides 550
    // and 650 give 5.5 and 6.5 pixels of thick pen: both round to the even 6.
    const Measures table[] = {{500, 20, 5, 1}, {550, 22, 6, 1}, {650, 26, 6, 1}, {4999, 200, 50, 10}};
    ShowFixture x({640, 480}, 1.0);
    for (const Measures& m : table) {
        SCOPED_TRACE(m.side);
        const platform::Image img = drawFigure(x, m.side, true);
        ASSERT_EQ(img.width, m.side);
        // The pen is left at the thick width.
        EXPECT_EQ(x.f.Picture2.drawWidth(), m.thick);

        // Rows where the thick diagonal runs alone in the left half and the
        // upper thin half alone in the right half. Across a 45-degree stroke
        // a row holds width x sqrt(2) pixels of it.
        const int S = m.side;
        for (int y = m.shift + m.thick + 2; y < S / 2 - m.shift - m.thick; y += 7) {
            SCOPED_TRACE(y);
            const PixelRun thick = runIn(img, y, 0, S / 2, kBlackPixel);
            EXPECT_NEAR(thick.length, m.thick * std::sqrt(2.0), 1.0);
            EXPECT_NEAR(thick.middle, y, 0.5);
            const PixelRun thin = runIn(img, y, S / 2, S, kBlackPixel);
            EXPECT_NEAR(thin.length, m.thin * std::sqrt(2.0), 1.0);
            // The upper-right half lies the shift below the exact diagonal x + y = S.
            EXPECT_NEAR(thin.middle - (S - y), m.shift, 0.5);
        }
    }
}

struct PixelCase {
    const char* what;
    int x, y;
    bool stroke;  // the figure's colour; otherwise the back colour
};

TEST(FigurePixels, OneFigureOfSide4500InBothColours) {
    // 4500 twips at 15 twips per pixel: S = 300 px, D = 12 px, thick 45 px,
    // thin 9 px. Lines join pixel centres.
    const PixelCase cases[] = {
        {"thick diagonal", 75, 75, true},
        {"thick diagonal, 14 px off its axis", 95, 75, true},
        {"beside the thick diagonal", 115, 75, false},
        {"upper thin half, lowered by D", 225, 87, true},
        {"exact other diagonal beside the upper half", 225, 75, false},
        {"lower thin half, raised by D", 75, 213, true},
        {"exact other diagonal beside the lower half", 75, 225, false},
        {"the cut across the centre", 150, 150, false},
        {"thick stroke just above the cut", 140, 140, true},
        {"thick stroke just below the cut", 160, 160, true},
        {"top band trims the stroke", 10, 10, false},
        {"stroke below the top band", 30, 30, true},
        {"bottom band trims the stroke", 290, 290, false},
        {"stroke above the bottom band", 270, 270, true},
        {"bare corner", 290, 10, false},
    };
    ShowFixture x;
    for (bool black : {true, false}) {
        SCOPED_TRACE(black ? "black" : "white");
        const platform::Image img = drawFigure(x, 4500, black);
        ASSERT_EQ(img.width, 300);
        const std::uint32_t stroke = black ? kBlackPixel : kWhitePixel;
        for (const PixelCase& c : cases) {
            EXPECT_EQ(img.at(c.x, c.y), c.stroke ? stroke : kGreyPixel) << c.what << " at " << c.x << "," << c.y;
        }
    }
}

TEST(FigureScene, FirstCallShowsOnlyTheGreySurface) {
    ShowFixture x;
    x.f.OnlyScene = 2;
    ASSERT_TRUE(x.rt.runUntil(5000));
    EXPECT_EQ(x.f.CurrentScene, 2);
    EXPECT_EQ(x.f.Timer2.interval(), 1000);
    EXPECT_FALSE(x.f.Picture2.visible());
    const platform::Image shot = x.display.snapshot();
    for (std::uint32_t p : shot.pixels) ASSERT_EQ(p, kGreyPixel);
}

// Plays one run of the scene from its first call, checking every tick against
// the documented draws of a generator seeded alike.
TEST(FigureScene, EveryTickFollowsTheDrawsUntilTheOneInTenEnd) {
    for (std::uint64_t seed : {3u, 11u, 29u}) {
        SCOPED_TRACE(seed);
        ShowFixture x;
        scenes::SceneFigures(x.f, true);
        x.rt.randomize(seed);
        runtime::RandomGenerator twin(seed);
        const double W = x.rt.screenWidth(), H = x.rt.screenHeight();

        int shown = 0;
        bool ended = false;
        for (int tick = 1; tick <= 400 && !ended; ++tick) {
            SCOPED_TRACE(tick);
            x.rt.runFor(1000);
            if (tick % 2 == 1) {
                // A showing tick: top, left, side, then the colour.
                const double top = runtime::Int((H - 500) * twin.next());
                const double left = runtime::Int((W - 500) * twin.next());
                const double side = runtime::Int(4500 * twin.next()) + 500;
                const bool black = twin.next() < 0.5f;
                ++shown;
                ASSERT_TRUE(x.f.Picture2.visible());
                EXPECT_EQ(x.f.Picture2.top(), top);
                EXPECT_EQ(x.f.Picture2.left(), left);
                EXPECT_EQ(x.f.Picture2.width(), side);
                EXPECT_EQ(x.f.Picture2.height(), side);
                EXPECT_GE(side, 500);
                EXPECT_LT(side, 5000);
                EXPECT_LT(left, W);
                EXPECT_LT(top, H);
                EXPECT_EQ(x.f.FigureStep, shown + 1);
                // The whole figure is on screen at once, where it lies inside
                // the screen (its one-pixel border aside).
                const platform::Image img = x.f.Picture2.renderedImage();
                const auto r = x.f.Picture2.screenRect();
                int compared = 0;
                for (int py = 1; py < r.height - 1 && r.y + py < 480; py += 3)
                    for (int px = 1; px < r.width - 1 && r.x + px < 640; px += 3, ++compared)
                        ASSERT_EQ(x.display.pixel(r.x + px, r.y + py), img.at(px, py)) << px << "," << py;
                EXPECT_GT(compared, 0);
                // A pixel on the thick diagonal, inside the trimmed bands.
                const int d = r.width / 4;
                EXPECT_EQ(img.at(d, d), black ? kBlackPixel : kWhitePixel);
            } else {
                const float r = twin.next();
                EXPECT_FALSE(x.f.Picture2.visible());
                ended = shown >= 20 && r >= 0.9f;
                EXPECT_EQ(x.f.CurrentScene, ended ? 0 : 2);
                EXPECT_EQ(x.f.Timer2.interval(), ended ? 10 : 1000);
                if (!ended) {
                    EXPECT_EQ(x.display.pixel(0, 0), kGreyPixel);
                }
            }
        }
        EXPECT_TRUE(ended);
        EXPECT_GE(shown, 20);
        EXPECT_EQ(x.f.FigureStep, 0);
    }
}

}  // namespace
}  // namespace sszek::test
