// Outside bytes in a message: printable text stays as it is, everything a
// terminal could act on or that is no character at all becomes an escape.
#include "printable.h"

#include <gtest/gtest.h>

#include <string_view>

namespace sszek {
namespace {

using namespace std::string_literals;

// Runs printable over a table of inputs and compares the exact result. Valid, harmless UTF-8 must
// come back unchanged, while control characters, invisible formatting characters and malformed
// bytes must come back as escapes. Two further checks hold for each result: a second pass changes
// nothing, and no control byte is left.
TEST(Printable, KeepsTextAndEscapesControlsAndBrokenUtf8) {
    struct Case {
        std::string_view what;
        std::string in;
        std::string out;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: "\x9B31m"
    // would not be the byte 0x9B followed by "31m". The NUL case needs the s suffix, or the string
    // would end at the zero.
    const Case cases[] = {
        {"plain ASCII", "photo 2026-12-21.png", "photo 2026-12-21.png"},
        {"a backslash stays, so Windows paths read as typed", R"(C:\Users\me\desk.png)", R"(C:\Users\me\desk.png)"},
        {"Japanese", "デスクトップの絵.png", "デスクトップの絵.png"},
        {"four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"clear-screen sequence", "\x1B[2J", "\\x1b[2J"},
        {"window-title sequence", "\x1B]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"line breaks and tab", "a\nb\r\tc", "a\\nb\\r\\tc"},
        {"NUL", "a\0b"s, "a\\x00b"},
        {"DEL", "\x7F", "\\x7f"},
        {"eight-bit CSI, not UTF-8",
         "\x9B"
         "31m",
         "\\x9b31m"},
        {"C1 CSI as UTF-8",
         "\xC2\x9B"
         "31m",
         "\\xc2\\x9b31m"},
        {"right-to-left override", "txt\xE2\x80\xAEgnp.exe", "txt\\xe2\\x80\\xaegnp.exe"},
        {"line separator",
         "a\xE2\x80\xA8"
         "b",
         "a\\xe2\\x80\\xa8b"},
        {"stray byte after Japanese", "名前\xFF", "名前\\xff"},
        {"cut character at the end", "名\xE5\x89", "名\\xe5\\x89"},
        {"cut character before ASCII",
         "\xE5"
         "A",
         "\\xe5A"},
        {"lone continuation byte", "\x80", "\\x80"},
        {"overlong slash", "\xC0\xAF", "\\xc0\\xaf"},
        {"overlong three-byte", "\xE0\x80\xAF", "\\xe0\\x80\\xaf"},
        {"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"Shift-JIS bytes", "\x8E\x9E\x8D\x8F", "\\x8e\\x9e\\x8d\\x8f"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        const std::string shown = printable(c.in);
        EXPECT_EQ(shown, c.out) << c.what;
        // This works only because a backslash is left alone; if it were escaped, "\x1b" would grow
        // on every pass.
        EXPECT_EQ(printable(shown), shown) << c.what << ": escaping twice changes it";
        // The bytes are taken as unsigned, or those of Japanese text could be negative and fail
        // the comparison with 0x20.
        for (unsigned char b : shown) EXPECT_TRUE(b >= 0x20 && b != 0x7F) << c.what << ": " << shown;
    }
}

}  // namespace
}  // namespace sszek
