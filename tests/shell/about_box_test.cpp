// The About box on a platform without a display: where its parts lie at
// several resolutions, which input closes it, and what it draws.
#include <gtest/gtest.h>

#include "runtime/text_engine.h"
#include "shell/about_box.h"
#include "shell/form_load.h"
#include "shell/information_icon.h"

#include <sstream>
#include <string>

namespace {

using namespace sszek;
using platform::InputEvent;
using platform::InputKind;
using platform::Key;
using platform::PixelRect;

bool contains(const PixelRect& outer, const PixelRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string describe(const PixelRect& r) {
    std::ostringstream s;
    s << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
    return s.str();
}

bool isBlue(std::uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return b >= 150 && r <= 100 && b > g;
}

bool isDark(std::uint32_t p) { return (p >> 16 & 0xFF) < 80 && (p >> 8 & 0xFF) < 80 && (p & 0xFF) < 80; }

TEST(AboutBoxLayout, TheIconTextAndButtonLieApartInsideABoxSizedToTheText) {
    const std::string text = shell::aboutText();
    for (const double dpi : {96.0, 144.0, 192.0}) {
        SCOPED_TRACE(dpi);
        shell::AboutBox box(text, dpi);
        const PixelRect all{0, 0, box.size().width, box.size().height};
        for (const PixelRect& part : {box.icon(), box.textArea(), box.okButton()}) {
            EXPECT_FALSE(part.empty()) << describe(part);
            EXPECT_TRUE(contains(all, part)) << describe(part) << " outside " << describe(all);
        }
        EXPECT_FALSE(overlap(box.icon(), box.textArea()));
        EXPECT_FALSE(overlap(box.icon(), box.okButton()));
        EXPECT_FALSE(overlap(box.textArea(), box.okButton()));
        // The text right of the icon, the button below both and at the right.
        EXPECT_GE(box.textArea().x, box.icon().x + box.icon().width);
        EXPECT_GE(box.okButton().y, box.textArea().y + box.textArea().height);
        EXPECT_GE(box.okButton().y, box.icon().y + box.icon().height);
        EXPECT_GT(box.okButton().x, all.width / 2);
        // Every line fits the text's area, measured as the engine draws it.
        runtime::TextEngine engine(dpi);
        std::istringstream lines(text);
        int count = 0, tallest = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            const runtime::TextExtent e = engine.measure({shell::kFormFace, 10.5, false}, line);
            EXPECT_LE(e.width, box.textArea().width) << line;
            tallest = std::max(tallest, e.height);
        }
        EXPECT_GE(box.textArea().height, count * tallest);
        // Scaled with the resolution: a sharp box of the same size on the screen.
        shell::AboutBox base(text, 96.0);
        EXPECT_NEAR(box.size().width, base.size().width * dpi / 96.0, base.size().width * dpi / 96.0 * 0.1);
        EXPECT_NEAR(box.size().height, base.size().height * dpi / 96.0, base.size().height * dpi / 96.0 * 0.1);
        EXPECT_NEAR(box.icon().width, 32 * dpi / 96.0, 1.0);
    }
}

TEST(AboutBoxLayout, ALongerTextMakesAWiderBoxAndOneLineSitsBesideTheIconsMiddle) {
    shell::AboutBox shortText("設定なし", 96.0);
    shell::AboutBox longText("設定できる項目はありません。設定できる項目はありません。設定できる項目はありません。",
                             96.0);
    EXPECT_GT(longText.size().width, shortText.size().width + 200);
    EXPECT_GT(longText.textArea().width, 400);
    const PixelRect icon = shortText.icon(), line = shortText.textArea();
    EXPECT_LE(std::abs((line.y + line.height / 2) - (icon.y + icon.height / 2)), 1)
        << describe(line) << " beside " << describe(icon);
    // Even an empty text leaves a box with its icon and button.
    shell::AboutBox empty("", 96.0);
    EXPECT_FALSE(empty.okButton().empty());
    EXPECT_GE(empty.size().width, empty.okButton().width);
}

TEST(AboutBoxInput, EnterEscapeSpaceAPressOnOkAndACloseCloseIt) {
    shell::AboutBox box(shell::aboutText(), 96.0);
    const PixelRect ok = box.okButton();
    const int right = ok.x + ok.width - 1, bottom = ok.y + ok.height - 1;
    const struct {
        const char* what;
        InputEvent event;
        bool closes;
    } cases[] = {
        {"Enter", {InputKind::KeyDown, 0, 0, Key::Enter}, true},
        {"Escape", {InputKind::KeyDown, 0, 0, Key::Escape}, true},
        {"Space", {InputKind::KeyDown, 0, 0, Key::Space}, true},
        {"another key", {InputKind::KeyDown, 0, 0, Key::Other}, false},
        {"a press in OK's middle", {InputKind::ButtonDown, ok.x + ok.width / 2, ok.y + ok.height / 2}, true},
        {"a press on OK's top-left pixel", {InputKind::ButtonDown, ok.x, ok.y}, true},
        {"a press on OK's bottom-right pixel", {InputKind::ButtonDown, right, bottom}, true},
        {"a press left of OK", {InputKind::ButtonDown, ok.x - 1, ok.y + ok.height / 2}, false},
        {"a press right of OK", {InputKind::ButtonDown, right + 1, ok.y + ok.height / 2}, false},
        {"a press above OK", {InputKind::ButtonDown, ok.x + 2, ok.y - 1}, false},
        {"a press below OK", {InputKind::ButtonDown, ok.x + 2, bottom + 1}, false},
        {"a press on the icon", {InputKind::ButtonDown, box.icon().x + 5, box.icon().y + 5}, false},
        {"the pointer over OK", {InputKind::MouseMove, ok.x + 5, ok.y + 5}, false},
        {"a close from outside", {InputKind::Close, 0, 0}, true},
        {"a new size", {InputKind::Resized, 10, 10}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(box.closes(c.event), c.closes) << c.what;
}

class AboutBoxOnAPlatform : public ::testing::Test {
protected:
    shell::AboutBox box{shell::aboutText(), 96.0};
    platform::HeadlessPlatform dialog{platform::ScreenInfo{box.size(), 15.0, 15.0}};

    // How many pixels of the rectangle pass `test`.
    template <typename Test>
    int count(const PixelRect& r, Test test) const {
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) n += test(dialog.pixel(x, y)) ? 1 : 0;
        return n;
    }
};

TEST_F(AboutBoxOnAPlatform, ItShowsTheIconTheTextAndAFocusedOkAndEndsAtTheClosingInput) {
    dialog.pushInput({InputKind::MouseMove, 3, 3});
    dialog.pushInput({InputKind::KeyDown, 0, 0, Key::Other});
    dialog.pushInput({InputKind::ButtonDown, 1, 1});
    dialog.pushInput({InputKind::KeyDown, 0, 0, Key::Enter});
    dialog.pushInput({InputKind::KeyDown, 0, 0, Key::Escape});
    shell::runAboutBox(dialog, box);
    // Enter closed it; what came after is left alone.
    const auto left = dialog.waitInput(std::chrono::milliseconds(0));
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->key, Key::Escape);

    EXPECT_TRUE(dialog.shown());
    EXPECT_EQ(dialog.background(), 0xFFFFFFu);
    EXPECT_TRUE(dialog.pointerVisible());
    ASSERT_EQ(dialog.presentCount(), 1);
    ASSERT_EQ(dialog.lastDamage().size(), 1u);
    EXPECT_EQ(dialog.lastDamage()[0], (PixelRect{0, 0, box.size().width, box.size().height}));

    // The icon: a blue disc, white at the letter's stem, the box's face at
    // its corners; a disc, not a square.
    const PixelRect icon = box.icon();
    const int cx = icon.x + icon.width / 2;
    EXPECT_TRUE(isBlue(dialog.pixel(icon.x + icon.width / 5, icon.y + icon.height / 2)));
    EXPECT_TRUE(isBlue(dialog.pixel(cx, icon.y + icon.height / 8)));
    EXPECT_EQ(dialog.pixel(cx, icon.y + icon.height * 19 / 32), 0xFFFFFFu);  // the stem
    EXPECT_EQ(dialog.pixel(cx, icon.y + icon.height * 9 / 32), 0xFFFFFFu);   // the dot
    EXPECT_TRUE(isBlue(dialog.pixel(cx, icon.y + icon.height * 12 / 32)));   // between them
    EXPECT_EQ(dialog.pixel(icon.x, icon.y), 0xFFFFFFu);
    EXPECT_EQ(dialog.pixel(icon.x + icon.width - 1, icon.y + icon.height - 1), 0xFFFFFFu);
    const int blue = count(icon, isBlue);
    EXPECT_GT(blue, icon.width * icon.height * 55 / 100);
    EXPECT_LT(blue, icon.width * icon.height * 78 / 100);

    // Dark text on the white face, each line of it.
    const PixelRect text = box.textArea();
    EXPECT_GT(count(text, isDark), 300);
    const int thirds = text.height / 3;
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(count({text.x, text.y + i * thirds, text.width, thirds}, isDark), 50) << "line " << i;
    EXPECT_EQ(count({0, 0, box.size().width, text.y}, isDark), 0);

    // OK: the focus colour all round its edge, a lighter face inside, its label dark.
    const PixelRect ok = box.okButton();
    const auto focus = [](std::uint32_t p) { return p == 0x0078D7u; };
    EXPECT_EQ(count({ok.x, ok.y, ok.width, 1}, focus), ok.width);
    EXPECT_EQ(count({ok.x, ok.y + ok.height - 1, ok.width, 1}, focus), ok.width);
    EXPECT_EQ(count({ok.x, ok.y, 1, ok.height}, focus), ok.height);
    EXPECT_EQ(count({ok.x + ok.width - 1, ok.y, 1, ok.height}, focus), ok.height);
    EXPECT_EQ(dialog.pixel(ok.x + 4, ok.y + 4), 0xE1E1E1u);
    EXPECT_GT(count({ok.x + 3, ok.y + 3, ok.width - 6, ok.height - 6}, isDark), 10);
    // The band around it, lighter than the button and darker than the face.
    EXPECT_EQ(dialog.pixel(ok.x - 2, ok.y + 2), 0xF0F0F0u);
    EXPECT_EQ(dialog.pixel(2, box.size().height - 2), 0xF0F0F0u);
}

TEST_F(AboutBoxOnAPlatform, ANewSizeIsDrawnAgainAndAWaitThatComesBackEmptyEndsIt) {
    dialog.resize({box.size().width + 40, box.size().height + 20});
    // No input follows: a wait without end that comes back with nothing
    // must not be waited on again and again.
    shell::runAboutBox(dialog, box);
    EXPECT_EQ(dialog.presentCount(), 2);
    EXPECT_EQ(dialog.lastDamage()[0], (PixelRect{0, 0, box.size().width + 40, box.size().height + 20}));
    // What lies beyond the box's own size is its face, not what was there.
    EXPECT_EQ(dialog.pixel(box.size().width + 30, 5), 0xFFFFFFu);
    EXPECT_TRUE(isBlue(dialog.pixel(box.icon().x + box.icon().width / 5, box.icon().y + box.icon().height / 2)));
}

TEST(InformationIcon, ADiscBlendedIntoTheBackgroundAtAnySize) {
    for (const int size : {16, 32, 48, 64}) {
        SCOPED_TRACE(size);
        const platform::Image icon = shell::informationIcon(size, 0x123456);
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        EXPECT_EQ(icon.at(0, 0), 0x123456u);
        EXPECT_EQ(icon.at(size - 1, size - 1), 0x123456u);
        EXPECT_TRUE(isBlue(icon.at(size / 5, size / 2)));
        EXPECT_EQ(icon.at(size / 2, size * 19 / 32), 0xFFFFFFu);
        // The edge is smooth: some pixels lie between the disc and the background.
        int between = 0;
        for (int x = 0; x < size / 2; ++x) {
            const std::uint32_t p = icon.at(x, size / 2 - size / 4);
            if (p != 0x123456u && !isBlue(p)) ++between;
        }
        EXPECT_GE(between, 1);
    }
    EXPECT_TRUE(shell::informationIcon(0, 0).empty());
}

}  // namespace
