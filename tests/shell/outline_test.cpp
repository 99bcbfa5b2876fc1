// The desktop's outline picture: each pixel exclusive-or'ed with its
// upper-left neighbour; row 0 and column 0 keep the desktop's pixels.
#include <gtest/gtest.h>

#include "saver_rig.h"
#include "shell/desktop_outline.h"

#include <vector>

namespace {

using namespace sszek;
using platform::Image;

// Pixels are given row by row from the top, and there must be w * h of them: the count is not
// checked here.
Image image(int w, int h, std::vector<std::uint32_t> pixels) { return Image{w, h, std::move(pixels)}; }

// The size checks come first and leave the helper on a mismatch, so the loop does not read past a
// smaller image. They end only this helper; the calling test goes on.
void expectImage(const Image& actual, const Image& expected) {
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            EXPECT_EQ(actual.at(x, y), expected.at(x, y)) << "at (" << x << ", " << y << ")";
}

TEST(Outline, UniformDesktopIsBlackButRowAndColumnZero) {
    const std::uint32_t colour = 0x3A6EA5;
    const Image desktop{640, 480, std::vector<std::uint32_t>(640 * 480, colour)};
    const Image out = shell::outlineOf(desktop, 640, 480);
    ASSERT_EQ(out.width, 640);
    ASSERT_EQ(out.height, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Inside the picture a colour meets itself and gives 0. Row 0 and column 0 have no
            // upper-left neighbour and keep theirs.
            const std::uint32_t expected = (x == 0 || y == 0) ? colour : 0;
            // ASSERT stops at the first wrong pixel; otherwise a broken outline could report up to
            // 307,200 of them.
            ASSERT_EQ(out.at(x, y), expected) << "at (" << x << ", " << y << ")";
        }
}

TEST(Outline, EachBitPairsWithTheUpperLeftNeighbour) {
    // One bit per pixel, so every result shows which two pixels met.
    const Image desktop = image(4, 3,
                                {0x000001, 0x000002, 0x000004, 0x000008, 0x000010, 0x000020, 0x000040, 0x000080,
                                 0x000100, 0x000200, 0x000400, 0x000800});
    // Pixel (1, 1) is 0x20 ^ 0x01 = 0x21. Pixel (3, 2) is 0x800 ^ 0x40 = 0x840; had the neighbour
    // come from the finished outline, where it is 0x42, the result would be 0x842.
    const Image expected = image(4, 3,
                                 {0x000001, 0x000002, 0x000004, 0x000008, 0x000010, 0x000021, 0x000042, 0x000084,
                                  0x000100, 0x000210, 0x000420, 0x000840});
    expectImage(shell::outlineOf(desktop, 4, 3), expected);
}

TEST(Outline, WhiteSquareOnBlackLeavesItsDiagonalEdges) {
    const std::uint32_t W = 0xFFFFFF;
    const Image desktop = image(4, 4, {0, 0, 0, 0, 0, W, W, 0, 0, W, W, 0, 0, 0, 0, 0});
    // The square covers (1, 1) to (2, 2). Only (2, 2) has a white neighbour and cancels to 0,
    // while the black pixels (3, 2), (2, 3) and (3, 3) turn white.
    const Image expected = image(4, 4, {0, 0, 0, 0, 0, W, W, 0, 0, W, 0, W, 0, 0, W, W});
    expectImage(shell::outlineOf(desktop, 4, 4), expected);
}

TEST(Outline, ColoursMixBitwise) {
    const Image desktop = image(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456});
    // Only (1, 1) changes: 0x123456 ^ 0xFF0000 = 0xED3456.
    const Image expected = image(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xED3456});
    expectImage(shell::outlineOf(desktop, 2, 2), expected);
}

TEST(Outline, IgnoresTheUnusedTopByte) {
    const Image desktop = image(2, 2, {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030});
    // The three copied pixels show that the top byte is dropped there too; at (1, 1) it would
    // cancel anyway.
    const Image expected = image(2, 2, {0x102030, 0x102030, 0x102030, 0});
    expectImage(shell::outlineOf(desktop, 2, 2), expected);
}

TEST(Outline, FormLoadKeepsItInTheFormBehindTheSurface) {
    // Worked out by the load handler itself, or once the window shows: in
    // place by the first frame either way.
    for (const bool whileShowing : {false, true}) {
        test::SaverRig r("", {8, 6});
        r.env.outlineWhileShowing = whileShowing;
        std::vector<std::uint32_t> pixels(48, 0x808080);
        // One green pixel at (5, 3) on grey, so the outline has a mark at (5, 3) and another at
        // (6, 4), both 0x807F80.
        pixels[3 * 8 + 5] = 0x00FF00;
        // Must be set before start(), during which the desktop is read.
        r.desktop = Image{8, 6, pixels};
        r.start();
        EXPECT_EQ(r.desktopRead, 1);
        const Image expected = shell::outlineOf(*r.desktop, 8, 6);
        expectImage(*r.f.Form1.persistentImage, expected);
        // The surface covers it: the screen is dark blue.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(r.display.pixel(x, y), test::kDarkBluePixel) << whileShowing;
        // Without the surface the form shows it.
        r.f.Picture1.setVisible(false);
        // The screen is compared only after a new present, which draws the form without the
        // surface.
        r.rt.present();
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(r.display.pixel(x, y), expected.at(x, y)) << whileShowing;
    }
}

TEST(Outline, NoDesktopLeavesTheImageEmptyAndRunsOn) {
    test::SaverRig r;
    r.start();
    // The desktop is asked for once even when there is none to give.
    EXPECT_EQ(r.desktopRead, 1);
    EXPECT_TRUE(r.f.Form1.persistentImage->empty());
    EXPECT_TRUE(r.rt.runUntil(4999));
}

}  // namespace
