// The zek command, run as a user runs it, on Linux and on Windows alike:
// what it prints and what it refuses.
#include <gtest/gtest.h>

#include "support.h"
#include "zek_outcome.h"

namespace {

using zek::test::expectOneErrorLine;
using zek::test::kBuiltZek;
using zek::test::kSeedZeroLines;
using zek::test::Outcome;
using zek::test::run;

// Starts the built zek once per case and checks its exit status, standard output and standard
// error. Accepted command lines must give status 0 and, where it is checked, an empty standard
// error. Refused ones go through expectOneErrorLine, which wants status 2, no output and a single
// line beginning with the program's name. A fixed seed makes sentences comparable word for word;
// the test without one can only count lines.
TEST(ZekCommand, PrintsWhatItIsAskedFor) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The first two cases give the same result from different spellings and order: a value may be
    // joined to its option. Without -n one sentence is printed, and a count of 0 is a success with
    // no output.
    const Case cases[] = {
        {{"--seed", "0", "-n", "3"}, kSeedZeroLines},
        {{"-n3", "--seed=0"}, kSeedZeroLines},
        {{"--seed", "1"}, "感謝とは、慢性的な侮辱である。\n"},
        {{"--seed", "0", "--sjis"}, zek::test::toSjis("感謝とは、偉大なる睡眠である。\n")},
        {{"--seed", "0", "-n", "0"}, ""},
        {{"-v"},
         "zek " ZEK_EXPECTED_VERSION "\nCopyright (c) 2026 the SSZEK developers\n"
         "MIT License: free to use, copy, change and share; it comes with no warranty.\n"},
        {{"--version"},
         "zek " ZEK_EXPECTED_VERSION "\nCopyright (c) 2026 the SSZEK developers\n"
         "MIT License: free to use, copy, change and share; it comes with no warranty.\n"},
    };
    for (const auto& c : cases) {
        // Names the arguments in any failure below, since all cases share the same checks.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome outcome = run(kBuiltZek, c.args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(ZekCommand, HelpShowsUsage) {
    for (const char* option : {"--help", "-h"}) {
        const Outcome outcome = run(kBuiltZek, {option});
        EXPECT_EQ(outcome.status, 0) << option;
        // rfind from position 0 can match only at the start, so this tests for a prefix and lets
        // the rest of the help text change freely.
        EXPECT_EQ(outcome.out.rfind("usage: zek [-n COUNT] [--seed N] [--sjis]\n", 0), 0u) << option << outcome.out;
        EXPECT_EQ(outcome.err, "") << option;
    }
}

TEST(ZekCommand, WithoutSeedPrintsCountLinesFromTheClock) {
    const Outcome outcome = run(kBuiltZek, {"-n", "4"});
    EXPECT_EQ(outcome.status, 0);
    // The clock decides the sentences, so only their number is known.
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 4);
}

TEST(ZekCommand, RejectsBadInput) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Numbers must be whole and in range: "3x" is not read as 3, 65536 is one past the largest
    // 16-bit seed, and a count too long for an integer type is refused instead of wrapping round.
    // Each second string need only occur somewhere in the error line.
    const Case cases[] = {
        {{"-n", "-1"}, "'-1'"},
        {{"-n", "three"}, "'three'"},
        {{"-n", "3x"}, "'3x'"},
        {{"-n", ""}, "COUNT"},
        {{"-n", "1000000001"}, "'1000000001'"},
        {{"-n", "99999999999999999999999"}, "COUNT"},
        {{"-n"}, "'-n' needs a value"},
        {{"--seed", "65536"}, "'65536'"},
        {{"--seed", "-1"}, "'-1'"},
        {{"--seed", "+5"}, "'+5'"},
        {{"--seed"}, "'--seed' needs a value"},
        {{"--colour"}, "unknown option '--colour'"},
        {{"-x"}, "unknown option '-x'"},
        {{"extra"}, "unexpected argument 'extra'"},
        // What it echoes cannot drive the terminal.
        {{"-n", "\x1b[2J"}, "not '\\x1b[2J'"},
        {{"\x1b]0;owned\x07"}, "unexpected argument '\\x1b]0;owned\\x07'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        expectOneErrorLine(run(kBuiltZek, c.args), 2, c.mentions);
    }
}

}  // namespace
