// The library's load and unload routines, called again by a program that
// knows them, on Linux and on Windows alike.
#include <gtest/gtest.h>

#include <cstdint>

#include "support.h"

namespace {

TEST(EntryPoints, CallingLoadAndUnloadAgainIsHarmless) {
    using LibmainProc = std::int16_t (*)(std::uint16_t, std::uint16_t, std::uint16_t, char*);
    using WepProc = std::int16_t (*)(std::int16_t);
    zek::test::Library library(zek::test::kBuiltLibrary);
    library.zekseed()(0);
    EXPECT_EQ(library.get<LibmainProc>("LIBMAIN")(0, 0, 0, nullptr), 1);
    EXPECT_EQ(library.get<WepProc>("WEP")(0), 1);
    // Neither reseeded nor broke anything: still the sequence of seed 0.
    EXPECT_EQ(zek::test::callZek(library.zek()), zek::test::toSjis("感謝とは、偉大なる睡眠である。"));
}

}  // namespace
