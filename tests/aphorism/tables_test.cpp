// The vocabulary: its bytes against iconv's conversion of an independent word
// list, and the facts about it that a wrong table would break.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "core.h"
#include "support.h"

namespace {

using zek::test::toSjis;

// Turns the noun and adjective tables into vectors of views once at startup, then checks them from
// several sides: against the word list file, by single entries, by byte lengths, by repeated words
// and by the shape of their bytes. The views point into the tables and copy no text. Expected
// words are written in UTF-8 and pass through toSjis, so the comparisons are between Shift-JIS
// bytes.
template <typename Table>
std::vector<std::string_view> texts(const Table& table) {
    std::vector<std::string_view> out;
    for (const auto& word : table) out.push_back(word.text());
    return out;
}

const std::vector<std::string_view> kNouns = texts(zek::kNounTable);
const std::vector<std::string_view> kAdjectives = texts(zek::kAdjectiveTable);

std::map<std::size_t, int> countsByBytes(const std::vector<std::string_view>& words) {
    std::map<std::size_t, int> counts;
    for (auto word : words) ++counts[word.size()];
    return counts;
}

TEST(Tables, EveryEntryIsTheCp932OfTheWordList) {
    std::ifstream list(ZEK_WORDS_FILE);
    ASSERT_TRUE(list) << ZEK_WORDS_FILE;
    std::map<std::string, int> seen;
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string table, word;
        std::size_t index = 0;
        ASSERT_TRUE(fields >> table >> index >> word) << line;
        // This must stop the test before words[index], which does no bounds check of its own.
        ASSERT_LT(index, 256u) << line;
        // Any name but "noun" lands here as an adjective; a misspelt one is counted under its own
        // name and leaves the adjective count short of 256.
        const auto& words = table == "noun" ? kNouns : kAdjectives;
        EXPECT_EQ(words[index], toSjis(word)) << line;
        ++seen[table];
    }
    // A list that is cut short or empty would pass the loop, so the number of lines per table is
    // checked as well.
    EXPECT_EQ(seen["noun"], 256);
    EXPECT_EQ(seen["adjective"], 256);
}

TEST(Tables, FirstAndLastEntries) {
    EXPECT_EQ(kNouns.front(), toSjis("宇宙"));
    EXPECT_EQ(kNouns.back(), toSjis("偽善"));
    EXPECT_EQ(kAdjectives.front(), toSjis("いうまでもなく"));
    EXPECT_EQ(kAdjectives.back(), toSjis("老人の"));
    EXPECT_EQ(zek::kSentenceTopic.text(), toSjis("とは、"));
    EXPECT_EQ(zek::kSentenceEnd.text(), toSjis("である。"));
}

TEST(Tables, CountsByByteLength) {
    // Keys are bytes, two to a character: 228 nouns have two characters. Each set of counts adds
    // up to 256, and comparing whole maps also rules out any other length.
    EXPECT_EQ(countsByBytes(kNouns), (std::map<std::size_t, int>{{2, 13}, {4, 228}, {6, 12}, {8, 3}}));
    EXPECT_EQ(countsByBytes(kAdjectives),
              (std::map<std::size_t, int>{{4, 7}, {6, 100}, {8, 79}, {10, 48}, {12, 12}, {14, 7}, {16, 2}, {18, 1}}));
}

TEST(Tables, ShortestAndLongestEntries) {
    std::set<int> oneCharacter, longestNouns, shortestAdjectives;
    for (int i = 0; i < 256; ++i) {
        if (kNouns[i].size() == 2) oneCharacter.insert(i);
        if (kNouns[i].size() == 8) longestNouns.insert(i);
        if (kAdjectives[i].size() == 4) shortestAdjectives.insert(i);
    }
    // These thirteen indices are the thirteen two-byte nouns counted above; here their places are
    // fixed too.
    EXPECT_EQ(oneCharacter, (std::set<int>{23, 47, 48, 53, 82, 88, 92, 98, 115, 116, 141, 142, 205}));
    EXPECT_EQ(longestNouns, (std::set<int>{106, 124, 228}));
    EXPECT_EQ(kNouns[106], toSjis("ぬくもり"));
    EXPECT_EQ(shortestAdjectives, (std::set<int>{44, 94, 132, 142, 150, 151, 197}));
    // Nine characters, so this is the single 18-byte adjective.
    EXPECT_EQ(kAdjectives[40], toSjis("サディスティックな"));
}

TEST(Tables, OnlyTheTwoKnownNounsStandTwice) {
    std::map<std::string_view, std::vector<int>> where;
    // Indices are added in rising order, so a repeated noun gives a sorted list such as {3, 185}.
    for (int i = 0; i < 256; ++i) where[kNouns[i]].push_back(i);
    std::set<std::vector<int>> repeated;
    for (const auto& [word, indices] : where) {
        if (indices.size() > 1) repeated.insert(indices);
    }
    EXPECT_EQ(repeated, (std::set<std::vector<int>>{{3, 185}, {36, 58}}));
    EXPECT_EQ(kNouns[3], toSjis("行為"));
    EXPECT_EQ(kNouns[36], toSjis("仲間"));
    // Two nouns standing twice leave 256 - 2 = 254 different ones.
    EXPECT_EQ(where.size(), 254u);
    EXPECT_EQ(std::set<std::string_view>(kAdjectives.begin(), kAdjectives.end()).size(), 256u);
}

TEST(Tables, EveryWordIsDoubleByteCharactersOnly) {
    // Lead bytes of two-byte characters in code page 932. ASCII and the one-byte half-width kana,
    // 0xA1 to 0xDF, fall outside both ranges.
    auto leadByte = [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
    for (const auto* table : {&kNouns, &kAdjectives}) {
        for (auto word : *table) {
            ASSERT_FALSE(word.empty());
            ASSERT_EQ(word.size() % 2, 0u);
            for (std::size_t i = 0; i < word.size(); i += 2) {
                EXPECT_TRUE(leadByte(static_cast<unsigned char>(word[i]))) << "byte " << i;
                // A zero inside a word would end it early for code that reads it as a C string.
                EXPECT_NE(word[i + 1], '\0');
            }
            EXPECT_EQ(word.data()[word.size()], '\0');  // stored zero-terminated
        }
    }
}

}  // namespace
