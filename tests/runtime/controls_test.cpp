// Controls drawn through the runtime: the label's autosize, print positions,
// Cls and Line, checked on the presented pixels.
#include <gtest/gtest.h>

#include <functional>

#include "platform/platform.h"
#include "runtime/runtime.h"
#include "surface_rig.h"

namespace {

using namespace sszek;
using runtime::SjisString;

struct Rig : test::SurfaceRig {
    runtime::Label label{rt, "Label1", &surface};
    Rig() {
        surface.setForeColor(0xFFFFFF);
        surface.setFontSize(24);
        surface.setFontBold(true);
        surface.cls();
        label.setVisible(false);
        label.setRect({2040, 240, 2985, 960});
    }
};

SjisString S(const char* utf8) { return SjisString::fromUtf8(utf8); }

TEST(Label, SizesToItsCaptionKeepingLeftAndTop) {
    Rig r;
    r.label.setFontSize(48);
    r.label.setCaption(S("Label1"));
    const double left = r.label.left(), top = r.label.top();
    const double shortWidth = r.label.width(), lineHeight = r.label.height();
    EXPECT_EQ(left, 2040);
    EXPECT_EQ(top, 240);
    EXPECT_GT(shortWidth, 0);

    r.label.setCaption(S("人生とは、甘い夢である。"));
    EXPECT_EQ(r.label.left(), left);
    EXPECT_EQ(r.label.top(), top);
    EXPECT_GT(r.label.width(), shortWidth);
    EXPECT_EQ(r.label.height(), lineHeight);  // still one line
    // Twelve full-width characters at 48 points are about 12 x 48 points wide.
    EXPECT_NEAR(r.label.width(), 12 * 48 * 20, 12 * 48 * 20 * 0.15);

    const double at48 = r.label.width();
    r.label.setFontSize(96);
    EXPECT_EQ(r.label.left(), left);
    EXPECT_NEAR(r.label.width(), 2 * at48, at48 * 0.1);
    EXPECT_GT(r.label.height(), lineHeight);
}

TEST(Label, DrawsOnlyItsCharacters) {
    Rig r;
    // Text on the surface under the label stays visible between its strokes.
    r.surface.setCurrentX(0);
    r.surface.setCurrentY(0);
    r.surface.line({0, 0}, {r.rt.screenWidth(), r.rt.screenHeight()}, 0x00FF00,
                   runtime::PictureBox::LineKind::FilledBox);
    r.label.setLeft(0);
    r.label.setTop(0);
    r.label.setCaption(S("一"));
    r.label.setVisible(true);
    r.frame();
    int white = 0, green = 0;
    const auto rect = r.label.screenRect();
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            const auto p = r.display.pixel(x, y);
            white += p == 0xFFFFFF;
            green += p == 0x00FF00;
        }
    EXPECT_GT(white, 0);
    EXPECT_GT(green, white);  // "一" is one stroke across a mostly empty cell
}

TEST(Label, ANewColourLooksAsIfTheCaptionWereDrawnInItAfresh) {
    // The fading aphorism changes only the colour, step by step; every step
    // must look exactly as a label drawn in that colour from the start.
    for (double points : {60.0, 14.0}) {  // filled as outlines, and from the glyph cache
        Rig stepped;
        stepped.label.setFontSize(points);
        stepped.label.setCaption(S("感謝とは、偉大なる睡眠である。"));
        stepped.label.setLeft(150);
        stepped.label.setTop(1200);
        stepped.label.setVisible(true);
        stepped.label.setForeColor(0);
        stepped.frame();
        for (runtime::Colour c :
             {runtime::RGB(5, 5, 5), runtime::RGB(11, 11, 11), runtime::RGB(128, 128, 128), runtime::RGB(254, 254, 254),
              runtime::RGB(255, 255, 255), runtime::RGB(200, 40, 7), runtime::RGB(0, 0, 0)}) {
            stepped.label.setForeColor(c);
            stepped.frame();
            // A label of its own, drawn once in this colour.
            Rig once;
            once.label.setFontSize(points);
            once.label.setForeColor(c);
            once.label.setCaption(S("感謝とは、偉大なる睡眠である。"));
            once.label.setLeft(150);
            once.label.setTop(1200);
            once.label.setVisible(true);
            once.frame();
            const auto a = stepped.display.snapshot(), b = once.display.snapshot();
            ASSERT_EQ(a.pixels, b.pixels) << points << " points, colour " << std::hex << c;
        }
    }
}

TEST(Label, ChangedOutOfSightItIsComposedWhereItNowLies) {
    // A hidden label is sized only when it is needed; once on screen, only
    // what changed is composed, so its old and new boxes must both be right.
    struct Case {
        const char* name;
        bool hideTheContainer;  // else the label itself
    };
    for (const Case c : {Case{"label hidden", false}, Case{"container hidden", true}}) {
        Rig r;
        r.label.setLeft(150);
        r.label.setTop(1200);
        r.label.setVisible(true);
        r.label.setCaption(S("一"));
        r.frame();
        runtime::Control& hidden = c.hideTheContainer ? static_cast<runtime::Control&>(r.surface) : r.label;
        hidden.setVisible(false);
        r.label.setFontSize(30);
        r.label.setCaption(S("人生とは、甘い夢である。"));
        hidden.setVisible(true);
        r.rt.present();
        // On screen with its size not yet asked for, then shorter: the long
        // caption's box has to go.
        r.label.setCaption(S("夢。"));
        r.rt.present();

        Rig once;
        once.label.setLeft(150);
        once.label.setTop(1200);
        once.label.setFontSize(30);
        once.label.setCaption(S("夢。"));
        once.label.setVisible(true);
        once.frame();
        EXPECT_EQ(r.label.width(), once.label.width()) << c.name;
        EXPECT_EQ(r.display.snapshot().pixels, once.display.snapshot().pixels) << c.name;
    }
}

TEST(Label, AKeptLabelLooksAsIfDrawnAfreshWhereverItMovesAndWhateverIsUnderIt) {
    // The scrolling aphorism is composed again on every step; each frame must
    // be the one a label put there at once would give, also after what lies
    // under it or its colour changed on the way. It is narrower than the
    // screen, so each move uncovers a strip of the surface beside it.
    struct State {
        double left;
        runtime::Colour back, fore;
        bool printed;  // something drawn on the surface under the label
    };
    const State steps[] = {
        {900, 0x400000, 0xFFFFFF, false}, {800, 0x400000, 0xFFFFFF, false}, {-700, 0x400000, 0xFFFFFF, false},
        {600, 0x00C0C0, 0xFFFFFF, false}, {500, 0x00C0C0, 0xFFFFFF, false}, {400, 0x00C0C0, 0x0000FF, false},
        {300, 0x00C0C0, 0x0000FF, false}, {300, 0x00C0C0, 0x0000FF, true},  {200, 0x00C0C0, 0x0000FF, true},
    };
    const auto place = [](Rig& r, const State& s) {
        if (s.printed && !r.surface.image()) r.surface.print(S("下地"));
        r.surface.setBackColor(s.back);
        r.label.setForeColor(s.fore);
        r.label.setLeft(s.left);
        r.label.setVisible(true);
    };
    Rig moving;
    moving.label.setFontSize(14);
    moving.label.setCaption(S("人生とは、甘い夢である。"));
    for (const State& s : steps) {
        place(moving, s);
        moving.rt.present();
        Rig once;
        once.label.setFontSize(14);
        once.label.setCaption(S("人生とは、甘い夢である。"));
        place(once, s);
        once.frame();
        ASSERT_EQ(moving.display.snapshot().pixels, once.display.snapshot().pixels) << "at " << s.left;
    }
}

TEST(Composing, WhatTheSurfaceDoesNotCoverStillShows) {
    // The surface hides the form only where it lies: beside it the form's
    // back colour shows, and beyond the form the frame is black.
    Rig r;
    r.form.setRect({0, 0, 200 * 15, 240 * 15});
    r.form.setBackColor(0x00FF00);
    r.surface.setRect({0, 0, 100 * 15, 240 * 15});
    r.frame();
    EXPECT_EQ(r.display.pixel(50, 120), 0x000040u);
    EXPECT_EQ(r.display.pixel(150, 120), 0x00FF00u);
    EXPECT_EQ(r.display.pixel(250, 120), 0x000000u);
    // A hidden surface hides nothing.
    r.surface.setVisible(false);
    r.frame();
    EXPECT_EQ(r.display.pixel(50, 120), 0x00FF00u);
}

TEST(PictureBox, PrintMovesThePrintPosition) {
    Rig r;
    const SjisString text = S("login: ");
    const double w = r.surface.textWidth(text), h = r.surface.textHeight(text);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    r.surface.setCurrentX(300);
    r.surface.setCurrentY(600);
    r.surface.print(text, false);  // kept line: directly behind the text
    EXPECT_EQ(r.surface.currentX(), 300 + w);
    EXPECT_EQ(r.surface.currentY(), 600);
    r.surface.print(text, true);  // line end: x = 0, one line down
    EXPECT_EQ(r.surface.currentX(), 0);
    EXPECT_EQ(r.surface.currentY(), 600 + h);
    r.surface.printLine();  // empty Print: one more line down
    EXPECT_EQ(r.surface.currentX(), 0);
    EXPECT_EQ(r.surface.currentY(), 600 + 2 * h);
    r.surface.cls();
    EXPECT_EQ(r.surface.currentX(), 0);
    EXPECT_EQ(r.surface.currentY(), 0);
}

TEST(PictureBox, ClsShowsTheBackColourAndDropsDrawing) {
    Rig r;
    r.surface.print(S("仕事するぞ"), true);
    r.frame();
    bool drawn = false;
    for (int x = 0; x < 160 && !drawn; ++x)
        for (int y = 0; y < 40 && !drawn; ++y) drawn = r.display.pixel(x, y) != 0x000040;
    EXPECT_TRUE(drawn);
    r.surface.cls();
    r.frame();
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 320; x += 7) ASSERT_EQ(r.display.pixel(x, y), 0x000040u) << x << "," << y;
}

TEST(PictureBox, AfterClsOnlyWhatIsDrawnAgainShows) {
    // Whatever was drawn before Cls, even ink beyond a text's own box or
    // past the surface's edges, is gone: the surface then looks as one that
    // was never drawn on.
    struct Case {
        const char* name;
        std::function<void(runtime::PictureBox&)> draw;
    };
    const Case cases[] = {{"large bold text over the top-left corner",
                           [](runtime::PictureBox& p) {
                               p.setFontSize(60);
                               p.setCurrentX(-300);
                               p.setCurrentY(-200);
                               p.print(S("倒れるまで仕事するするぞ"), true);
                           }},
                          {"a thick line across",
                           [](runtime::PictureBox& p) {
                               p.setDrawWidth(9);
                               p.line({-100, 3000}, {5000, 100});
                           }},
                          {"a box at the far corner",
                           [](runtime::PictureBox& p) {
                               p.line({4000, 3000}, {6000, 5000}, 0x00FF00, runtime::PictureBox::LineKind::FilledBox);
                           }},
                          {"lines of small text", [](runtime::PictureBox& p) {
                               p.setFontSize(9);
                               for (int i = 0; i < 12; ++i) p.print(S("でも、ちょっとは休みたいなぁ…"), true);
                           }}};
    const auto after = [](runtime::PictureBox& p) {
        p.setFontSize(24);
        p.setCurrentX(1200);
        p.setCurrentY(1500);
        p.print(S("仕事するぞ"), true);
    };
    for (const Case& c : cases) {
        Rig drawnOn, fresh;
        c.draw(drawnOn.surface);
        drawnOn.frame();
        drawnOn.surface.cls();
        after(drawnOn.surface);
        after(fresh.surface);
        drawnOn.frame();
        fresh.frame();
        EXPECT_EQ(drawnOn.surface.renderedImage().pixels, fresh.surface.renderedImage().pixels) << c.name;
        EXPECT_EQ(drawnOn.display.snapshot().pixels, fresh.display.snapshot().pixels) << c.name;
    }
}

TEST(PictureBox, RelativeFilledBoxEndsAtItsFarCorner) {
    Rig r;
    r.surface.setCurrentX(150);
    r.surface.setCurrentY(300);
    // Both corners relative: the box is 10 x 20 pixels at (10, 20).
    r.surface.line({0, 0, true}, {150, 300, true}, std::nullopt, runtime::PictureBox::LineKind::FilledBox);
    EXPECT_EQ(r.surface.currentX(), 300);
    EXPECT_EQ(r.surface.currentY(), 600);
    r.frame();
    EXPECT_EQ(r.display.pixel(12, 22), 0xFFFFFFu);
    EXPECT_EQ(r.display.pixel(18, 38), 0xFFFFFFu);
    EXPECT_EQ(r.display.pixel(25, 22), 0x000040u);
    EXPECT_EQ(r.display.pixel(12, 45), 0x000040u);
}

TEST(PictureBox, LinePenWidthIsInPixels) {
    Rig r;
    r.surface.setDrawWidth(10);
    // A horizontal line through y = 100 px: about 10 pixels thick.
    r.surface.line({0, 1500}, {r.rt.screenWidth(), 1500}, 0xFF);  // red
    r.frame();
    int thick = 0;
    for (int y = 80; y < 120; ++y) thick += r.display.pixel(160, y) == 0xFF0000;
    EXPECT_GE(thick, 9);
    EXPECT_LE(thick, 11);
}

}  // namespace
