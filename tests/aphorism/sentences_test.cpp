// The worked sequences, through the built library as callers load it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "core.h"
#include "support.h"

namespace {

using zek::test::callZek;
using zek::test::toSjis;

// Checks the sentences against known texts and against the word tables, both through the loaded
// library and through the core functions directly. The first tests seed a generator or the library
// and follow the sequence from there; the later ones hand chosen word indices to compose and need
// no seed. Buffers are filled with '#' beforehand, so that a byte written outside the sentence and
// its zero shows up.
struct Sentence {
    const char* utf8;
    int firstNoun, secondNoun, adjective;
    int bytes;
};

TEST(Sentences, SeedZeroGivesTheThreeKnownSentences) {
    const Sentence expected[] = {
        {"感謝とは、偉大なる睡眠である。", 2, 226, 47, 30},
        {"結論とは、魔性の理由である。", 152, 41, 225, 28},
        {"構造とは、終りのない奴隷である。", 10, 225, 141, 32},
    };
    zek::Generator core;
    core.seed(0);
    zek::test::Library library(zek::test::kBuiltLibrary);
    library.zekseed()(0);
    for (const auto& sentence : expected) {
        SCOPED_TRACE(sentence.utf8);
        // The core and the library each advance once per round from the same seed, so the indices
        // and the text belong to the same sentence; an extra call to either would put them out of
        // step.
        const zek::Choice choice = core.next();
        EXPECT_EQ(choice.firstNoun, sentence.firstNoun);
        EXPECT_EQ(choice.secondNoun, sentence.secondNoun);
        EXPECT_EQ(choice.adjective, sentence.adjective);
        int count = 0;
        EXPECT_EQ(callZek(library.zek(), &count), toSjis(sentence.utf8));
        EXPECT_EQ(count, sentence.bytes);
    }
}

TEST(Sentences, SeedOneGivesTheKnownDrawsAndSentence) {
    const int draws[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962};
    std::uint32_t state = 1;
    for (const int draw : draws) {
        // This walks a local state and leaves the library alone, which is seeded separately below.
        state = zek::nextState(state);
        EXPECT_EQ(zek::drawOf(state), draw);
    }
    zek::test::Library library(zek::test::kBuiltLibrary);
    library.zekseed()(1);
    EXPECT_EQ(callZek(library.zek()), toSjis("感謝とは、慢性的な侮辱である。"));
}

TEST(Sentences, ZeroByteEndsTheSentenceAndNothingBeyondIsWritten) {
    zek::test::Library library(zek::test::kBuiltLibrary);
    library.zekseed()(0);
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    const int count = library.zek()(buffer);
    // Stops here on a wrong count, because the positions checked below hold only for 30 bytes: the
    // text in 0 to 29, the zero at 30.
    ASSERT_EQ(count, 30);
    EXPECT_EQ(buffer[30], '\0');
    for (std::size_t i = 31; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << "byte " << i;
}

// One index of each word length in the table, so that every combination of
// lengths around a word is tried.
template <typename Table>
std::vector<std::uint8_t> oneOfEachLength(const Table& table) {
    std::map<std::size_t, std::uint8_t> byLength;
    // emplace keeps the first index found for a length and ignores later ones.
    for (std::size_t i = 0; i < table.size(); ++i) byLength.emplace(table[i].size, static_cast<std::uint8_t>(i));
    std::vector<std::uint8_t> indices;
    for (const auto& [length, index] : byLength) indices.push_back(index);
    return indices;
}

// All combinations of 256 words in three slots would be about 16.8 million; here one slot runs
// through all words while the other two take one word of each length.
TEST(Sentences, EveryWordInEverySlotBetweenNeighboursOfEveryLength) {
    const auto nouns = oneOfEachLength(zek::kNounTable);
    const auto adjectives = oneOfEachLength(zek::kAdjectiveTable);
    std::vector<zek::Choice> choices;
    for (int word = 0; word < 256; ++word) {
        const auto w = static_cast<std::uint8_t>(word);
        for (const auto n : nouns) {
            for (const auto a : adjectives) {
                choices.push_back({w, n, a});
                choices.push_back({n, w, a});
            }
            for (const auto m : nouns) choices.push_back({n, m, w});
        }
    }
    // Guard bytes ahead of the sentence catch writes before its start. With the longest sentence,
    // 48 bytes, 31 of the 96 remain behind the zero to catch an overrun.
    constexpr std::size_t kGuard = 16;
    for (const auto& choice : choices) {
        const std::string expected =
            std::string(zek::kNounTable[choice.firstNoun].text()) + std::string(zek::kSentenceTopic.text()) +
            std::string(zek::kAdjectiveTable[choice.adjective].text()) +
            std::string(zek::kNounTable[choice.secondNoun].text()) + std::string(zek::kSentenceEnd.text());
        char buffer[kGuard + 80];
        std::memset(buffer, '#', sizeof buffer);
        const std::size_t count = zek::compose(choice, buffer + kGuard);
        ASSERT_EQ(std::string(buffer + kGuard, count), expected)
            << int(choice.firstNoun) << " " << int(choice.adjective) << " " << int(choice.secondNoun);
        ASSERT_EQ(buffer[kGuard + count], '\0');
        ASSERT_EQ(std::string(buffer, kGuard), std::string(kGuard, '#'));
        ASSERT_EQ(std::string(buffer + kGuard + count + 1, buffer + sizeof buffer),
                  std::string(sizeof buffer - kGuard - count - 1, '#'));
    }
}

TEST(Sentences, LongestWordsMake48BytesAndTheZero) {
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    // At two bytes a character: noun 8, topic 6, adjective 18, noun 8 and ending 8 make 48.
    const std::size_t count = zek::compose({106, 106, 40}, buffer);
    EXPECT_EQ(count, 48u);
    EXPECT_EQ(std::string(buffer, count), toSjis("ぬくもりとは、サディスティックなぬくもりである。"));
    EXPECT_EQ(buffer[48], '\0');
    EXPECT_EQ(buffer[49], '#');
}

}  // namespace
