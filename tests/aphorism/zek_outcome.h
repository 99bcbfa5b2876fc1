// What every test of the zek command expects of a run: the sentences of
// seed 0, and an error that is one line starting with the program's name.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support.h"

namespace zek::test {

inline const std::string kSeedZeroLines =
    "感謝とは、偉大なる睡眠である。\n"
    "結論とは、魔性の理由である。\n"
    "構造とは、終りのない奴隷である。\n";

inline void expectOneErrorLine(const Outcome& outcome, int status, const std::string& mentions) {
    EXPECT_EQ(outcome.status, status);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("zek: ", 0), 0u) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_NE(outcome.err.find(mentions), std::string::npos) << outcome.err;
}

}  // namespace zek::test
