// Several threads calling ZEK at once share one sequence: every call still
// takes three consecutive draws, so together they write exactly the
// sentences one caller would have.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "support.h"

namespace {

TEST(Concurrency, ThreadsTogetherWriteTheSingleCallerSequence) {
  constexpr int threads = 8;
  constexpr int calls_each = 20000;
  zek_test::Library library(zek_test::built_library);
  const zek_proc zek = library.zek();

  library.zekseed()(4321);
  std::vector<std::string> alone;
  for (int i = 0; i < threads * calls_each; ++i) alone.push_back(zek_test::call_zek(zek));

  library.zekseed()(4321);
  std::vector<std::vector<std::string>> written(threads);
  {
    std::vector<std::jthread> callers;
    for (auto& mine : written) {
      callers.emplace_back([&mine, zek] {
        mine.reserve(calls_each);
        for (int i = 0; i < calls_each; ++i) mine.push_back(zek_test::call_zek(zek));
      });
    }
  }
  std::vector<std::string> together;
  for (const auto& mine : written) together.insert(together.end(), mine.begin(), mine.end());

  std::sort(alone.begin(), alone.end());
  std::sort(together.begin(), together.end());
  EXPECT_TRUE(alone == together);
}

}  // namespace
