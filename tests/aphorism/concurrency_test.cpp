// Several threads calling ZEK at once share one sequence: every call still
// takes three consecutive draws, so together they write exactly the
// sentences one caller would have.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "support.h"

namespace {

TEST(Concurrency, ThreadsTogetherWriteTheSingleCallerSequence) {
    constexpr int kThreads = 8;
    constexpr int kCallsEach = 20000;
    zek::test::Library library(zek::test::kBuiltLibrary);
    const zek_proc zek = library.zek();

    library.zekseed()(4321);
    std::vector<std::string> alone;
    for (int i = 0; i < kThreads * kCallsEach; ++i) alone.push_back(zek::test::callZek(zek));

    library.zekseed()(4321);
    std::vector<std::vector<std::string>> written(kThreads);
    {
        std::vector<std::jthread> callers;
        for (auto& mine : written) {
            callers.emplace_back([&mine, zek] {
                mine.reserve(kCallsEach);
                for (int i = 0; i < kCallsEach; ++i) mine.push_back(zek::test::callZek(zek));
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
