// Windows' text: the form's Mincho face, and a face that is not installed
// falling back to one that has Japanese, never to boxes.
#include "runtime/text_engine.h"

#include <gtest/gtest.h>

namespace {

using sszek::runtime::FontSpec;
using sszek::runtime::TextEngine;

TEST(WindowsText, EveryFaceDrawsJapanese) {
    TextEngine text(96);
    for (const char* face : {"ＭＳ 明朝", "MS Mincho", "No Such Face At All"}) {
        SCOPED_TRACE(face);
        EXPECT_TRUE(text.canDrawJapanese(FontSpec{face, 12, false}));
        EXPECT_TRUE(text.canDrawJapanese(FontSpec{face, 48, true}));
    }
}

TEST(WindowsText, FullWidthCharactersAreOneEmAndBoldAddsNoWidth) {
    TextEngine text(96);
    // 12 points at 96 DPI: an em of 16 pixels; half-width digits are half of it.
    EXPECT_EQ(text.measure(FontSpec{"ＭＳ 明朝", 12, false}, "時刻は").width, 48);
    EXPECT_EQ(text.measure(FontSpec{"ＭＳ 明朝", 12, true}, "時刻は").width, 48);
    EXPECT_EQ(text.measure(FontSpec{"ＭＳ 明朝", 12, false}, "10:00").width, 40);
    EXPECT_EQ(text.measure(FontSpec{"ＭＳ 明朝", 48, true}, "感謝とは、偉大なる睡眠である。").width, 960);
}

TEST(WindowsText, AnEmptyLineHasTheHeightOfALine) {
    TextEngine text(96);
    const auto empty = text.measure(FontSpec{"ＭＳ 明朝", 24, false}, "");
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, text.measure(FontSpec{"ＭＳ 明朝", 24, false}, "あ").height);
    EXPECT_GT(empty.height, 24 * 96 / 72 - 1);
}

}  // namespace
