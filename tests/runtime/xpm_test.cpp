// Pictures kept as XPM text: what they decode to, and what is refused.
#include <gtest/gtest.h>

#include "runtime/xpm_image.h"

#include <stdexcept>
#include <vector>

namespace {

using sszek::runtime::imageFromXpm;

TEST(Xpm, DecodesEveryPixelThroughItsPalette) {
    const char* const xpm[] = {"3 2 3 1", ". c #000040", "w c #FFFFFF", "  c None", "w. ", ".ww"};
    const auto image = imageFromXpm(xpm);
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xFFFFFF, 0x000040, 0x000000, 0x000040, 0xFFFFFF, 0xFFFFFF}));
}

TEST(Xpm, RefusesWhatItCannotDecode) {
    const std::vector<std::vector<const char*>> bad = {
        {},
        {"2 1 1 2", "aa c #000000", "aaaa"},  // two characters per pixel
        {"2 2 1 1", ". c #000000", ".."},     // a row missing
        {"2 1 1 1", ". c #000000", "..."},    // a row too long
        {"2 1 1 1", ". c #000000", ".x"},     // a colour it does not define
        {"2 1 1 1", ". c red", ".."},         // a colour by name
        {"0 1 1 1", ". c #000000", ""},
    };
    for (const auto& lines : bad) EXPECT_THROW(imageFromXpm(lines), std::invalid_argument) << lines.size();
}

}  // namespace
