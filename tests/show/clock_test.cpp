// Scene 6: the framed time announcement over the desktop's outline image.
#include "show_fixture.h"

#include <string>

namespace sszek::test {
namespace {

// A desktop of coloured stripes: its outline image has lines at every stripe
// edge, so what shows of it can be told from the black surface.
platform::Image stripedDesktop(int w, int h) {
    // The width is widened before the multiplication, so the pixel count is computed in size_t and
    // not in int.
    platform::Image img{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    // Stripes are 8 pixels wide and step 8 pixels left every 6 rows: blue covers x 0 to 7 and 24
    // to 31 in row 0, and x 16 to 23 in row 6.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.pixels[static_cast<std::size_t>(y) * w + x] = ((x / 8 + y / 6) % 3 == 0) ? 0x3366CC : 0xE0E0E0;
    return img;
}

std::string announcement(const char* time) { return std::string("時刻は") + time + "です。"; }

struct ClockFixture : ShowFixture {
    // The scene choice is set after the base fixture is built and before a test advances the
    // clock, so the first scene to start, at 5000 ms, is this one.
    ClockFixture() : ShowFixture({640, 480}, 15.0, 1, stripedDesktop(640, 480)) { f.OnlyScene = 6; }
    const platform::Image& outline() const { return *f.Form1.persistentImage; }
};

// Right and bottom edges are exclusive, so a rectangle at x = 10 with width 4 holds columns 10 to
// 13.
bool inside(const platform::PixelRect& r, int x, int y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

TEST(ClockScene, LabelCentredAndFramedFromItsMeasuredSize) {
    ClockFixture x;
    ASSERT_TRUE(x.rt.runUntil(5000));
    ASSERT_EQ(x.f.CurrentScene, 6);
    const runtime::Label& label = x.f.Label1;
    EXPECT_EQ(label.caption().toUtf8(), announcement("10:00:05"));
    EXPECT_EQ(label.fontSize(), 24);
    EXPECT_EQ(label.foreColor(), 0xFFFFFFu);

    // The size is the caption's at 24 points, not the label's design-time size.
    const runtime::TextExtent e = x.rt.text().measure(label.font(), label.caption().toUtf8());
    // The text is measured in pixels while controls are placed in twips, at 15 twips a pixel.
    const double W = e.width * 15.0, H = e.height * 15.0;
    EXPECT_EQ(label.width(), W);
    EXPECT_EQ(label.height(), H);
    EXPECT_EQ(label.top(), (x.rt.screenHeight() - H) / 2);
    EXPECT_EQ(label.left(), (x.rt.screenWidth() - W) / 2);

    const runtime::Shape& frame = x.f.Shape1;
    // The margin is one label height on each side, hence W + 2H across and H + H + H = 3H down.
    EXPECT_EQ(frame.left(), label.left() - H);
    EXPECT_EQ(frame.top(), label.top() - H);
    EXPECT_EQ(frame.width(), W + 2 * H);
    EXPECT_EQ(frame.height(), 3 * H);
    EXPECT_TRUE(frame.visible());
    EXPECT_TRUE(label.visible());
    EXPECT_EQ(x.f.Timer2.interval(), 1000);
}

TEST(ClockScene, OutlineAroundAndInsideTheNavyFrameAndWhiteText) {
    ClockFixture x;
    ASSERT_TRUE(x.rt.runUntil(5000));
    const platform::PixelRect fr = x.f.Shape1.screenRect();
    const platform::PixelRect lr = x.f.Label1.screenRect();
    const platform::Image& outline = x.outline();
    ASSERT_EQ(outline.width, 640);

    int outlineInk = 0, navy = 0, white = 0;
    for (int y = 0; y < 480; ++y)
        for (int px = 0; px < 640; ++px) {
            const std::uint32_t p = x.display.pixel(px, y);
            // The frame's line is 2 pixels thick: a pixel belongs to it when it lies in the outer
            // rectangle but not in the one inset by 2 on each side, which makes that one 4 smaller
            // in width and height.
            const bool onFrameEdge =
                inside(fr, px, y) && !inside({fr.x + 2, fr.y + 2, fr.width - 4, fr.height - 4}, px, y);
            if (onFrameEdge) {
                navy += p == kNavyPixel;
                ASSERT_EQ(p, kNavyPixel) << px << "," << y;
            } else if (!inside(lr, px, y)) {
                // Outside the frame, and inside it up to the label: the
                // outline image, unscaled from the top-left corner, not filled over.
                ASSERT_EQ(p, outline.at(px, y)) << px << "," << y;
                outlineInk += p != kBlackPixel;
            } else {
                // Inside the label, text and outline mix, so pixels there are only counted, not
                // compared one by one.
                white += p == kWhitePixel;
            }
        }
    // These totals keep the loop from passing on an empty picture: an all-black outline would
    // match a black screen everywhere.
    EXPECT_GT(outlineInk, 10000);
    EXPECT_GT(navy, 0);
    EXPECT_GT(white, 100);  // the announcement is readable over the outline
}

TEST(ClockScene, NineRefreshesChangeOnlyTheCaptionAndTheTenthTickEnds) {
    ClockFixture x;
    ASSERT_TRUE(x.rt.runUntil(5000));
    // Position and size are saved before the first refresh, because the new captions must not move
    // or resize anything.
    const runtime::TwipRect label{x.f.Label1.left(), x.f.Label1.top(), x.f.Label1.width(), x.f.Label1.height()};
    const runtime::TwipRect frame{x.f.Shape1.left(), x.f.Shape1.top(), x.f.Shape1.width(), x.f.Shape1.height()};
    const char* times[] = {"10:00:06", "10:00:07", "10:00:08", "10:00:09", "10:00:10",
                           "10:00:11", "10:00:12", "10:00:13", "10:00:14"};
    for (int tick = 1; tick <= 9; ++tick) {
        SCOPED_TRACE(tick);
        ASSERT_TRUE(x.rt.runUntil(5000 + 1000 * tick));
        EXPECT_EQ(x.f.CurrentScene, 6);
        // The scene's first call leaves the step at 1, so tick 1 gives 2 and tick 9 gives 10; the
        // tick after that ends the scene.
        EXPECT_EQ(x.f.ClockStep, tick + 1);
        EXPECT_EQ(x.f.Label1.caption().toUtf8(), announcement(times[tick - 1]));
        EXPECT_EQ(x.f.Label1.left(), label.left);
        EXPECT_EQ(x.f.Label1.top(), label.top);
        EXPECT_EQ(x.f.Shape1.left(), frame.left);
        EXPECT_EQ(x.f.Shape1.top(), frame.top);
        EXPECT_EQ(x.f.Shape1.width(), frame.width);
        EXPECT_EQ(x.f.Shape1.height(), frame.height);
        EXPECT_TRUE(x.f.Label1.visible());
        EXPECT_NE(x.f.Picture1.picture(), nullptr);
    }
    // One millisecond before the tenth tick, at 5000 + 10 * 1000 = 15000, the scene must still be
    // running.
    ASSERT_TRUE(x.rt.runUntil(14999));
    EXPECT_EQ(x.f.CurrentScene, 6);
    ASSERT_TRUE(x.rt.runUntil(15000));
    EXPECT_EQ(x.f.CurrentScene, 0);
    EXPECT_EQ(x.f.ClockStep, 0);
    // The short interval brings the next scene's first call 10 ms after this end, which the check
    // at 15010 relies on.
    EXPECT_EQ(x.f.Timer2.interval(), 10);
    EXPECT_FALSE(x.f.Label1.visible());
    EXPECT_FALSE(x.f.Shape1.visible());
    EXPECT_EQ(x.f.Picture1.picture(), nullptr);
    EXPECT_EQ(x.f.Picture1.backColor(), 0u);
    // The label keeps its last caption and size for whoever comes next.
    EXPECT_EQ(x.f.Label1.caption().toUtf8(), announcement("10:00:14"));
    EXPECT_EQ(x.f.Label1.fontSize(), 24);
    // The picture is gone and the back colour is black, so no trace of outline, frame or text may
    // remain on screen.
    const platform::Image shot = x.display.snapshot();
    for (std::uint32_t p : shot.pixels) ASSERT_EQ(p, kBlackPixel);

    // A later run starts afresh, 10 ms on.
    ASSERT_TRUE(x.rt.runUntil(15010));
    EXPECT_EQ(x.f.CurrentScene, 6);
    EXPECT_EQ(x.f.ClockStep, 1);
    // At 15010 ms the caption reads 15 seconds past the start; the odd 10 ms do not show.
    EXPECT_EQ(x.f.Label1.caption().toUtf8(), announcement("10:00:15"));
}

TEST(ClockScene, KeyPressDuringTheYieldEndsTheProgramBeforeTheLabelShows) {
    ClockFixture x;
    // The key is queued before the scene is called directly, so the scene's own yield is what
    // handles it, and the program's end comes out of that call as an exception.
    x.display.pushInput(platform::InputEvent{platform::InputKind::KeyDown});
    EXPECT_THROW(scenes::SceneClock(x.f, true), runtime::ProgramEnd);
    // The scene number is already set when the yield runs, while label and frame are shown only
    // after it. The key's way out also brings the pointer back.
    EXPECT_EQ(x.f.CurrentScene, 6);
    EXPECT_FALSE(x.f.Label1.visible());
    EXPECT_FALSE(x.f.Shape1.visible());
    EXPECT_TRUE(x.display.pointerVisible());
}

}  // namespace
}  // namespace sszek::test
