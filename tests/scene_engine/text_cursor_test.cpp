// The blinking block: when it shows, the cell it covers, where it leaves the
// print position, and what stopping it leaves behind.
#include "form_fixture.h"

namespace sszek::test {
namespace {

using scenes::S;

// Whether every pixel of a twip rectangle on the presented frame has a colour.
bool cellIs(const platform::HeadlessPlatform& d, double x, double y, double w, double h, std::uint32_t colour) {
    const int x0 = static_cast<int>(x / 15), y0 = static_cast<int>(y / 15);
    const int x1 = static_cast<int>((x + w) / 15 + 0.5), y1 = static_cast<int>((y + h) / 15 + 0.5);
    if (x1 <= x0 || y1 <= y0) return false;
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px)
            if (d.pixel(px, py) != colour) return false;
    return true;
}

// The terminal's first call has printed "login: " and switched the blinker on.
struct AtLoginPrompt : FormFixture {
    AtLoginPrompt() {
        f.OnlyScene = 1;
        EXPECT_TRUE(rt.runUntil(5000));
        promptX = f.Picture1.currentX();
        promptY = f.Picture1.currentY();
        cellW = f.Picture1.textWidth(S(" "));
        cellH = f.Picture1.textHeight(S(" "));
    }
    double promptX = 0, promptY = 0, cellW = 0, cellH = 0;
};

TEST(TextCursor, BlinksBehindThePromptOnceASecond) {
    AtLoginPrompt x;
    ASSERT_TRUE(x.f.Timer1.enabled());
    ASSERT_TRUE(x.rt.runUntil(5499));
    EXPECT_FALSE(x.f.TextCursorOn);
    EXPECT_TRUE(cellIs(x.display, x.promptX, x.promptY, x.cellW, x.cellH, kDarkBluePixel));
    for (runtime::Millis on = 5500; on < 8500; on += 1000) {
        ASSERT_TRUE(x.rt.runUntil(on));
        EXPECT_TRUE(x.f.TextCursorOn) << on;
        EXPECT_TRUE(cellIs(x.display, x.promptX, x.promptY, x.cellW, x.cellH, kWhitePixel)) << on;
        // Drawing the box leaves the print position at its lower-right corner.
        EXPECT_DOUBLE_EQ(x.f.Picture1.currentX(), x.promptX + x.cellW) << on;
        EXPECT_DOUBLE_EQ(x.f.Picture1.currentY(), x.promptY + x.cellH) << on;
        EXPECT_EQ(x.f.SavedCursorX, runtime::CInt(x.promptX));
        EXPECT_EQ(x.f.SavedCursorY, runtime::CInt(x.promptY));
        ASSERT_TRUE(x.rt.runUntil(on + 499));
        EXPECT_TRUE(x.f.TextCursorOn) << on + 499;
        ASSERT_TRUE(x.rt.runUntil(on + 500));
        EXPECT_FALSE(x.f.TextCursorOn) << on + 500;
        EXPECT_TRUE(cellIs(x.display, x.promptX, x.promptY, x.cellW, x.cellH, kDarkBluePixel)) << on + 500;
        EXPECT_DOUBLE_EQ(x.f.Picture1.currentX(), x.promptX) << on + 500;
        EXPECT_DOUBLE_EQ(x.f.Picture1.currentY(), x.promptY) << on + 500;
    }
}

TEST(TextCursor, CellIsOneBlankWideAndOneTextLineHigh) {
    AtLoginPrompt x;
    ASSERT_TRUE(x.rt.runUntil(5500));
    runtime::PictureBox& p = x.f.Picture1;
    // One line lower than the prompt's top is where a line end would go.
    const double lineBefore = p.currentY();
    EXPECT_DOUBLE_EQ(lineBefore - x.promptY, x.cellH);
    EXPECT_GT(x.cellW, 0);
    // The print advance of one line equals the cell's height.
    FormFixture ref;
    ref.f.Picture1.setFontSize(12);
    ref.f.Picture1.setFontBold(false);
    ref.f.Picture1.printLine();
    EXPECT_DOUBLE_EQ(ref.f.Picture1.currentY(), x.cellH);
    // The block's right and bottom edges: the pixel beyond each is background.
    EXPECT_TRUE(cellIs(x.display, x.promptX + x.cellW, x.promptY, 15, x.cellH, kDarkBluePixel));
    EXPECT_TRUE(cellIs(x.display, x.promptX, x.promptY + x.cellH, x.cellW, 15, kDarkBluePixel));
}

TEST(TextCursor, StopWhileOffOnlyStopsTheTimer) {
    AtLoginPrompt x;
    ASSERT_TRUE(x.rt.runUntil(6000));  // on at 5500, off again at 6000
    ASSERT_FALSE(x.f.TextCursorOn);
    const platform::Image before = x.f.Picture1.renderedImage();
    scenes::StopTextCursor(x.f);
    EXPECT_FALSE(x.f.Timer1.enabled());
    EXPECT_DOUBLE_EQ(x.f.Picture1.currentX(), x.promptX);
    EXPECT_DOUBLE_EQ(x.f.Picture1.currentY(), x.promptY);
    EXPECT_TRUE(x.f.Picture1.renderedImage().pixels == before.pixels);
    // No block ever again until a scene switches it on.
    x.f.OnlyScene = 0;
    x.f.Timer2.setEnabled(false);
    ASSERT_TRUE(x.rt.runUntil(9000));
    EXPECT_FALSE(x.f.TextCursorOn);
}

TEST(TextCursor, StopWhileOnPutsTheNextTextWhereTheBlockStood) {
    AtLoginPrompt x;
    ASSERT_TRUE(x.rt.runUntil(5500));
    ASSERT_TRUE(x.f.TextCursorOn);
    scenes::StopTextCursor(x.f);
    EXPECT_FALSE(x.f.TextCursorOn);
    EXPECT_FALSE(x.f.Timer1.enabled());
    EXPECT_DOUBLE_EQ(x.f.Picture1.currentX(), x.promptX);
    EXPECT_DOUBLE_EQ(x.f.Picture1.currentY(), x.promptY);
    x.f.Picture1.print(S("root"), false);

    // As if the block had never been there.
    FormFixture ref;
    runtime::PictureBox& p = terminalPicture(ref);
    p.printLine();
    p.printLine();
    p.print(S("SumOS UNIX (KIRU Host-1)"), true);
    p.printLine();
    p.print(S("login: root"), false);
    EXPECT_TRUE(x.f.Picture1.renderedImage().pixels == p.renderedImage().pixels);
}

TEST(TextCursor, EveryFirstCallErasesABlockLeftByTheTerminal) {
    // A scroll scene started while the block is drawn: the block goes first.
    AtLoginPrompt x;
    ASSERT_TRUE(x.rt.runUntil(5500));
    ASSERT_TRUE(x.f.TextCursorOn);
    scenes::SceneScrollAphorism(x.f, true);
    EXPECT_FALSE(x.f.TextCursorOn);
    EXPECT_FALSE(x.f.Timer1.enabled());
    x.rt.present();
    EXPECT_EQ(inkOutside(x.display, {0, 0, 0, 0}), 0);
}

}  // namespace
}  // namespace sszek::test
