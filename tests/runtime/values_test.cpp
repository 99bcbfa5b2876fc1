// The value rules: rounding, colours, dates and Shift-JIS positions.
#include <gtest/gtest.h>

#include "runtime/dates.h"
#include "runtime/numbers.h"
#include "runtime/sjis.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace sszek::runtime;

TEST(Numbers, IntRoundsDown) {
    const struct {
        double in, out;
    } cases[] = {
        {0.0, 0}, {0.999, 0}, {1.0, 1}, {5.9999, 5}, {-0.5, -1}, {-1.0, -1}, {-1.01, -2}, {6 * 0.99999 + 1, 6},
    };
    for (const auto& c : cases) EXPECT_EQ(Int(c.in), c.out) << c.in;
}

// A tie goes to the even neighbour, so 4799.5 and 4800.5 both give 4800 and -2.5 gives -2. The
// rows 2.4999 and 2.5001 lie just beside a tie and go to the nearest integer as usual.
TEST(Numbers, ConversionToIntegerRoundsHalfToEven) {
    const struct {
        double in;
        int out;
    } cases[] = {
        {0.5, 0},    {1.5, 2},    {2.5, 2}, {3.5, 4},       {-0.5, 0},      {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {7.0, 7}, {4799.5, 4800}, {4800.5, 4800}, {-3.6, -4}, {32767.4, 32767},
    };
    for (const auto& c : cases) EXPECT_EQ(CInt(c.in), c.out) << c.in;
}

// Each channel is limited by itself. Packed as it is, 256 in red would be 0x100 and show up as
// green; here it must give 0x0000FF. The row {1, 2, 3} fixes the byte order: 0x030201, blue
// highest.
TEST(Numbers, RgbPacksRedLowAndClampsAbove255) {
    const struct {
        int r, g, b;
        Colour out;
    } cases[] = {
        {0, 0, 64, 0x400000},   {192, 192, 192, 0xC0C0C0}, {255, 255, 255, 0xFFFFFF},
        {0, 0, 0, 0},           {256, 0, 0, 0x0000FF},     {0, 300, 0, 0x00FF00},
        {0, 0, 1000, 0xFF0000}, {1, 2, 3, 0x030201},       {400, 400, 400, 0xFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(RGB(c.r, c.g, c.b), c.out) << c.r << "," << c.g << "," << c.b;
}

LocalDateTime at(int y, int mo, int d, int h, int mi, int s) {
    LocalDateTime t;
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
    return t.plusDays(0);  // fills in the weekday
}

TEST(Dates, LoginStampTwoDaysEarlier) {
    const struct {
        LocalDateTime now;
        const char* stamp;
    } cases[] = {
        {at(2021, 3, 1, 10, 0, 0), "Sat Feb 27 10:00:00"},    // across a month end
        {at(2021, 1, 1, 10, 0, 0), "Wed Dec 30 10:00:00"},    // across a year end
        {at(2020, 3, 1, 23, 59, 59), "Fri Feb 28 23:59:59"},  // a leap year keeps 29 February
        {at(2021, 1, 2, 0, 0, 0), "Thu Dec 31 00:00:00"},    {at(2022, 11, 19, 13, 16, 5), "Thu Nov 17 13:16:05"},
        {at(2021, 3, 9, 7, 5, 3), "Sun Mar 07 07:05:03"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatLoginStamp(c.now.plusDays(-2)), c.stamp);
}

// The login stamp carries no year, so the rows above could not show a wrong one; the fields are
// compared directly.
TEST(Dates, TwoDaysEarlierAcrossYearEndKeepsTheYear) {
    const LocalDateTime back = at(2021, 1, 1, 10, 0, 0).plusDays(-2);
    EXPECT_EQ(back.year, 2020);
    EXPECT_EQ(back.month, 12);
    EXPECT_EQ(back.day, 30);
}

TEST(Dates, FromTimeFollowsTheLocalZone) {
    // 2021-03-01 10:00:00 in Tokyo is 01:00:00 UTC.
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the string that getenv returned; afterwards old only
    // tells whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    const LocalDateTime t = LocalDateTime::fromTime(1614560400);
    // An unset TZ and an empty one mean different things to the C library, the system's zone
    // against UTC, so an absent variable is removed again, not set to the empty string.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(formatLoginStamp(t), "Mon Mar 01 10:00:00");
    EXPECT_EQ(formatLoginStamp(t.plusDays(-2)), "Sat Feb 27 10:00:00");
}

TEST(Dates, LongTimeInTheLocaleFormat) {
    // The C locale's time format is 24-hour with seconds.
    EXPECT_EQ(formatLongTime(at(2021, 3, 1, 21, 5, 9), "C"), "21:05:09");
    EXPECT_EQ(formatLongTime(at(2021, 3, 1, 0, 0, 0), "C.UTF-8"), "00:00:00");
    // An unknown locale falls back to C rather than printing nothing.
    EXPECT_EQ(formatLongTime(at(2021, 3, 1, 8, 30, 0), "xx_NOWHERE.UTF-8"), "08:30:00");
}

// Japanese locales in every code set the C library builds them in, compiled
// into a folder of their own (LOCPATH), so no system locale is needed.
class JapaneseLocales : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp writes the folder's name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/sszek-locales-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        for (const auto& [name, codeset] : kLocales) {
            // -c: Shift-JIS is not ASCII-compatible, which localedef warns
            // about with a failing status though it writes the locale.
            const std::string command =
                "localedef -c -i ja_JP -f " + std::string(codeset) + " " + folder_ + "/" + name + " >/dev/null 2>&1";
            std::system(command.c_str());
            ASSERT_TRUE(std::filesystem::exists(folder_ + "/" + name + "/LC_TIME"))
                << "localedef could not build " << name << "; install the package locales";
        }
        setenv("LOCPATH", folder_.c_str(), 1);
    }
    static void TearDownTestSuite() {
        unsetenv("LOCPATH");
        std::filesystem::remove_all(folder_);
    }
    static constexpr std::pair<const char*, const char*> kLocales[] = {
        {"ja_JP.UTF-8", "UTF-8"}, {"ja_JP.EUC-JP", "EUC-JP"}, {"ja_JP.SJIS", "SHIFT_JIS"}};
    static inline std::string folder_;
};

// The expected text is UTF-8 for all three locales, so the EUC-JP and Shift-JIS output must have
// been converted; their raw bytes would differ.
TEST_F(JapaneseLocales, LongTimeReadsTheSameInEveryCodeSet) {
    for (const auto& [name, codeset] : kLocales)
        EXPECT_EQ(formatLongTime(at(2021, 3, 1, 15, 4, 12), name), "15時04分12秒") << name;
}

TEST_F(JapaneseLocales, TheEnvironmentsLocaleIsConvertedToo) {
    // The clock asks for the user's own locale, as the environment names it.
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    // LC_ALL outranks LC_TIME and LANG, so setting it alone decides which locale the call without
    // a name picks up.
    setenv("LC_ALL", "ja_JP.EUC-JP", 1);
    const std::string text = formatLongTime(at(2021, 3, 1, 9, 0, 5));
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(text, "09時00分05秒");
    EXPECT_EQ(SjisString::fromUtf8("時刻は" + text + "です。").toUtf8(), "時刻は09時00分05秒です。");
}

// Nothing is normalised: mktime alone would turn 31 February into 3 March and hour 24 into the
// next day, but such input must be refused, as must a space in place of the T or a zone suffix.
TEST(Dates, ParsesStartTimes) {
    std::time_t t = 0;
    EXPECT_TRUE(parseLocalDateTime("2021-03-01T10:00:00", t));
    // Holds in whatever zone the machine runs, because parsing and fromTime both use the local
    // one.
    EXPECT_EQ(LocalDateTime::fromTime(t), at(2021, 3, 1, 10, 0, 0));
    for (const char* bad :
         {"2021-02-31T10:00:00", "2021-03-01 10:00:00", "2021-03-01T24:00:00", "2021-03-01T10:00:00Z", "", "yesterday"})
        EXPECT_FALSE(parseLocalDateTime(bad, t)) << bad;
}

std::string sj(const char* utf8) { return SjisString::fromUtf8(utf8).bytes(); }

// Positions count from 1, and 0 means not found. The full stop in the first row is character 12,
// though its first byte is byte 23.
TEST(Sjis, PositionsCountADoubleByteCharacterAsOne) {
    const struct {
        const char* haystack;
        const char* needle;
        std::size_t pos;
    } cases[] = {
        {"人生とは、甘い夢である。", "。", 12},
        {"人生とは、甘い夢である。", "とは", 3},
        {"人生とは、甘い夢である。", "人", 1},
        {"人生とは", "。", 0},
        {"ABC。", "。", 4},
        {"A人B", "B", 3},
        {"", "。", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(sjisFind(sj(c.haystack), sj(c.needle)), c.pos) << c.haystack;
}

TEST(Sjis, SearchNeverStartsOnATrailByte) {
    // "ソ" is 0x83 0x5C: its trail byte is a backslash, "表" is 0x95 0x5C.
    EXPECT_EQ(sj("ソ"), std::string("\x83\x5C"));
    // The bytes are 83 5C 95 5C, so a plain byte search would report a match at the second byte.
    EXPECT_EQ(sjisFind(sj("ソ表"), "\\"), 0u);
    EXPECT_EQ(sjisFind(sj("ソ表\\"), "\\"), 3u);
    // "ア" is 0x83 0x41: 'A' inside it is no match.
    EXPECT_EQ(sjisFind(sj("アA"), "A"), 2u);
}

TEST(Sjis, LeadingPartAndLength) {
    const struct {
        const char* text;
        std::size_t count;
        const char* left;
    } cases[] = {
        {"人生とは、甘い夢である。次", 12, "人生とは、甘い夢である。"},
        {"AB人C", 3, "AB人"},
        {"AB人C", 0, ""},
        {"AB人C", 99, "AB人C"},
    };
    for (const auto& c : cases) EXPECT_EQ(sjisLeft(sj(c.text), c.count), sj(c.left)) << c.text;
    EXPECT_EQ(sjisLength(sj("時刻は12:00です。")), 11u);
}

TEST(Sjis, RoundTripsThroughUnicode) {
    const char* text = "仕事するぞ！ＡＢＣ abc ｶﾀｶﾅ";
    EXPECT_EQ(SjisString::fromUtf8(text).toUtf8(), text);
    // Starts from raw bytes, since an error that both directions share would cancel out in the
    // round trip above.
    EXPECT_EQ(sjisToUtf8("\x8e\x9e\x8d\x8f"), "時刻");
}

}  // namespace
