// The monitors a show plays on, from what a window system reports: a table
// of layouts as servers and systems report them.
#include "platform/monitor_layout.h"

#include <gtest/gtest.h>

#include "monitor_printing.h"

#include <ostream>
#include <string>
#include <vector>

namespace sszek::platform {

namespace {

// Gives both axes the same twips, so a case needs only one number; 15 is 1440 twips to the inch at
// 96 pixels to the inch.
Monitor at(int x, int y, int w, int h, double twips = 15.0) { return Monitor{{x, y, w, h}, twips, twips}; }

// One row of the table. The order within expected counts as much as the rectangles, since the two
// vectors are compared element by element.
struct LayoutCase {
    std::string what;
    PixelSize surface;
    std::vector<Monitor> reported;
    std::vector<Monitor> expected;
    // GoogleTest finds this by argument-dependent lookup and prints the parameter with it; without
    // it a failing case would be shown as raw bytes.
    friend void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.what; }
};

class MonitorLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(MonitorLayout, GivesTheMonitorsAShowPlaysOn) {
    const LayoutCase& c = GetParam();
    // The surface has 12 twips where at() gives 15 by default, so a result with 12 can only have
    // come from the surface and not from a reported monitor.
    const ScreenInfo surface{c.surface, 12.0, 12.0};
    EXPECT_EQ(layOutMonitors(c.reported, surface), c.expected) << c.what;
}

// Overlaps are settled in favour of the larger monitor, and the smaller is cut back to what is
// left. In the case of a few columns, the second monitor spans 1900 to 3180 and loses the 20
// columns up to 1920, which leaves 1260. Of the three, the low one spans 900 to 2100 and keeps
// 1000 to 2000 between its neighbours. Clipping comes out the same way: 900 wide from -100 ends at
// 800, and 1000 wide from 800 is cut at the surface's 1600 to 800.
INSTANTIATE_TEST_SUITE_P(
    Reports, MonitorLayout,
    testing::Values(
        LayoutCase{"nothing reported: the whole surface, with the surface's twips",
                   {3200, 1080},
                   {},
                   {at(0, 0, 3200, 1080, 12.0)}},
        LayoutCase{"one monitor over the whole surface", {1920, 1080}, {at(0, 0, 1920, 1080)}, {at(0, 0, 1920, 1080)}},
        LayoutCase{"two side by side, reported right one first: left to right",
                   {3200, 1080},
                   {at(1920, 0, 1280, 1024, 7.5), at(0, 0, 1920, 1080)},
                   {at(0, 0, 1920, 1080), at(1920, 0, 1280, 1024, 7.5)}},
        LayoutCase{"one above, one below further left: by top first, then left",
                   {2000, 2000},
                   {at(0, 1000, 1000, 1000), at(1000, 0, 1000, 1000), at(1000, 1000, 1000, 1000)},
                   {at(1000, 0, 1000, 1000), at(0, 1000, 1000, 1000), at(1000, 1000, 1000, 1000)}},
        LayoutCase{"two mirrored outputs of one size: once, the first reported",
                   {1920, 1080},
                   {at(0, 0, 1920, 1080, 15.0), at(0, 0, 1920, 1080, 7.5)},
                   {at(0, 0, 1920, 1080, 15.0)}},
        LayoutCase{"a mirror of smaller size, reported first: the larger",
                   {1920, 1200},
                   {at(0, 0, 1280, 1024, 7.5), at(0, 0, 1920, 1200)},
                   {at(0, 0, 1920, 1200)}},
        LayoutCase{"a monitor inside another, not at its corner: the larger",
                   {1920, 1080},
                   {at(0, 0, 1920, 1080), at(300, 200, 800, 600)},
                   {at(0, 0, 1920, 1080)}},
        LayoutCase{"overlapping by a few columns: the smaller keeps what is its own",
                   {3180, 1080},
                   {at(1900, 0, 1280, 1024), at(0, 0, 1920, 1080)},
                   {at(0, 0, 1920, 1080), at(1920, 0, 1260, 1024)}},
        LayoutCase{"three, one overlapping two: what is left between them, after both as it is lower",
                   {3000, 1000},
                   {at(0, 0, 1000, 1000), at(2000, 0, 1000, 1000), at(900, 100, 1200, 400)},
                   {at(0, 0, 1000, 1000), at(2000, 0, 1000, 1000), at(1000, 100, 1000, 400)}},
        LayoutCase{"partly outside the surface: clipped to it",
                   {1600, 1000},
                   {at(-100, -50, 900, 1100), at(800, 0, 1000, 1000)},
                   {at(0, 0, 800, 1000), at(800, 0, 800, 1000)}},
        LayoutCase{"empty, negative and outside ones dropped",
                   {1000, 1000},
                   {at(0, 0, 0, 500), at(0, 0, 500, -1), at(1000, 0, 300, 300), at(0, 0, 1000, 1000)},
                   {at(0, 0, 1000, 1000)}},
        LayoutCase{"none left inside the surface: the whole surface",
                   {800, 600},
                   {at(800, 0, 800, 600, 7.5), at(0, 600, 800, 600, 7.5)},
                   {at(0, 0, 800, 600, 12.0)}},
        LayoutCase{"monitors that leave part of the surface to no monitor stay as they are",
                   {3200, 1080},
                   {at(0, 0, 1920, 1080), at(1920, 56, 1280, 1024)},
                   {at(0, 0, 1920, 1080), at(1920, 56, 1280, 1024)}}));

// An empty twips means that the size must be refused, not that the result is left unchecked.
struct SizeCase {
    int pixels;
    int millimetres;
    std::optional<double> twips;
};

// Twips per pixel are 1440 divided by the pixels per inch: 508 mm are 20 inches, so 1920 pixels
// across them make 96 DPI and 15 twips. The rows sit close to both limits, 50.8 DPI being accepted
// and 48 refused, and just over 500 refused. Zero or negative input on either side gives no value.
TEST(MonitorSize, TwipsPerPixelOnlyFromABelievableSize) {
    const SizeCase cases[] = {
        {1920, 508, 15.0},           // 96 DPI, as Xephyr and Xwayland make up
        {1920, 1016, std::nullopt},  // 48 DPI: coarser than any screen
        {1920, 960, 1440.0 / 50.8},  // 50.8 DPI, just believable
        {3840, 508, 7.5},            // 192 DPI, a laptop's 4K panel
        {3840, 195, std::nullopt},   // 500 DPI and more: a made-up size
        {1920, 0, std::nullopt},     // the server does not know
        {0, 508, std::nullopt},     {1920, -5, std::nullopt},
    };
    for (const SizeCase& c : cases) {
        const auto got = twipsPerPixelFromSize(c.pixels, c.millimetres);
        if (c.twips) {
            // Stops the test here when there is no value, because the next line dereferences the
            // optional.
            ASSERT_TRUE(got) << c.pixels << " px in " << c.millimetres << " mm";
            // A tolerance is needed because values such as 1440 / 50.8 have no exact binary form.
            EXPECT_NEAR(*got, *c.twips, 1e-9) << c.pixels << " px in " << c.millimetres << " mm";
        } else {
            EXPECT_FALSE(got) << c.pixels << " px in " << c.millimetres << " mm";
        }
    }
}

TEST(MonitorSize, AMonitorWithoutABelievableSideTakesTheDisplaysSetting) {
    // About 163 DPI, so some 8.8 twips instead of the setting's 12. The doubles are compared
    // exactly, so the same formula with its steps in another order may differ in the last bit and
    // fail.
    EXPECT_EQ(measuredMonitor({0, 0, 3840, 2160}, 597, 336, 12.0, 12.0).twipsPerPixelX, 1440.0 / (3840 * 25.4 / 597));
    EXPECT_EQ(measuredMonitor({0, 0, 1920, 1080}, 0, 0, 12.0, 12.0), at(0, 0, 1920, 1080, 12.0));
    // One side made up (a projector that says 1 cm tall) spoils both.
    EXPECT_EQ(measuredMonitor({0, 0, 1920, 1080}, 508, 10, 12.0, 12.0), at(0, 0, 1920, 1080, 12.0));
}

// Differences of measurement are not enough: 15.0 beside 15.9 still falls back to the setting of
// 12 for both, while 7.5 beside 15.0, a factor of two, is kept. The cases leave open where between
// these the limit lies.
TEST(MonitorSize, OnlyMonitorsThatReallyDifferKeepTheirOwnResolution) {
    const struct {
        const char* what;
        std::vector<Monitor> in;
        std::vector<double> twips;  // what each ends with, the setting being 12
    } cases[] = {
        {"one monitor", {at(0, 0, 1920, 1080, 15.7)}, {12.0}},
        {"two alike", {at(0, 0, 1920, 1080, 15.0), at(1920, 0, 1280, 1024, 15.9)}, {12.0, 12.0}},
        {"a fine laptop beside a plain screen",
         {at(0, 0, 3840, 2160, 7.5), at(3840, 0, 1920, 1080, 15.0)},
         {7.5, 15.0}},
    };
    for (const auto& c : cases) {
        const auto got = keepTheDisplaysSettingUnlessTheyDiffer(c.in, 12.0, 12.0);
        // The loop below indexes c.twips and c.in by the result's positions, so a wrong count has
        // to end the test first.
        ASSERT_EQ(got.size(), c.twips.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].twipsPerPixelX, c.twips[i]) << c.what << " " << i;
            EXPECT_EQ(got[i].twipsPerPixelY, c.twips[i]) << c.what << " " << i;
            // Only the twips may change; each rectangle stays as it was and in its place.
            EXPECT_EQ(got[i].rect, c.in[i].rect) << c.what;
        }
    }
}

}  // namespace
}  // namespace sszek::platform
