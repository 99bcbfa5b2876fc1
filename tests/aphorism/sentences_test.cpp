// The worked sequences, through the built library as callers load it.
#include <gtest/gtest.h>

#include "core.h"
#include "support.h"

namespace {

using zek_test::call_zek;
using zek_test::to_sjis;

struct Sentence {
  const char* utf8;
  int first_noun, second_noun, adjective;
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
  zek_test::Library library(zek_test::built_library);
  library.zekseed()(0);
  for (const auto& sentence : expected) {
    SCOPED_TRACE(sentence.utf8);
    const zek::Choice choice = core.next();
    EXPECT_EQ(choice.first_noun, sentence.first_noun);
    EXPECT_EQ(choice.second_noun, sentence.second_noun);
    EXPECT_EQ(choice.adjective, sentence.adjective);
    int count = 0;
    EXPECT_EQ(call_zek(library.zek(), &count), to_sjis(sentence.utf8));
    EXPECT_EQ(count, sentence.bytes);
  }
}

TEST(Sentences, SeedOneGivesTheKnownDrawsAndSentence) {
  const int draws[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962};
  std::uint32_t state = 1;
  for (const int draw : draws) {
    state = zek::next_state(state);
    EXPECT_EQ(zek::draw_of(state), draw);
  }
  zek_test::Library library(zek_test::built_library);
  library.zekseed()(1);
  EXPECT_EQ(call_zek(library.zek()), to_sjis("感謝とは、慢性的な侮辱である。"));
}

TEST(Sentences, ZeroByteEndsTheSentenceAndNothingBeyondIsWritten) {
  zek_test::Library library(zek_test::built_library);
  library.zekseed()(0);
  char buffer[80];
  std::memset(buffer, '#', sizeof buffer);
  const int count = library.zek()(buffer);
  ASSERT_EQ(count, 30);
  EXPECT_EQ(buffer[30], '\0');
  for (std::size_t i = 31; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << "byte " << i;
}

TEST(Sentences, LongestWordsMake48BytesAndTheZero) {
  char buffer[80];
  std::memset(buffer, '#', sizeof buffer);
  const std::size_t count = zek::compose({106, 106, 40}, buffer);
  EXPECT_EQ(count, 48u);
  EXPECT_EQ(std::string(buffer, count), to_sjis("ぬくもりとは、サディスティックなぬくもりである。"));
  EXPECT_EQ(buffer[48], '\0');
  EXPECT_EQ(buffer[49], '#');
}

}  // namespace
