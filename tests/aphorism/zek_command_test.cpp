// The zek command, run as a user runs it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "support.h"

namespace {

using zek::test::kBuiltZek;
using zek::test::Outcome;
using zek::test::run;

const std::string kSeedZeroLines =
    "感謝とは、偉大なる睡眠である。\n"
    "結論とは、魔性の理由である。\n"
    "構造とは、終りのない奴隷である。\n";

TEST(ZekCommand, PrintsWhatItIsAskedFor) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"--seed", "0", "-n", "3"}, kSeedZeroLines},
        {{"-n3", "--seed=0"}, kSeedZeroLines},
        {{"--seed", "1"}, "感謝とは、慢性的な侮辱である。\n"},
        {{"--seed", "0", "--sjis"}, zek::test::toSjis("感謝とは、偉大なる睡眠である。\n")},
        {{"--seed", "0", "-n", "0"}, ""},
        {{"--version"}, "zek " ZEK_EXPECTED_VERSION "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome outcome = run(kBuiltZek, c.args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(ZekCommand, HelpShowsUsage) {
    const Outcome outcome = run(kBuiltZek, {"--help"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out.rfind("usage: zek [-n COUNT] [--seed N] [--sjis]\n", 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

TEST(ZekCommand, WithoutSeedPrintsCountLinesFromTheClock) {
    const Outcome outcome = run(kBuiltZek, {"-n", "4"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 4);
}

void expectOneErrorLine(const Outcome& outcome, int status, const std::string& mentions) {
    EXPECT_EQ(outcome.status, status);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("zek: ", 0), 0u) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_NE(outcome.err.find(mentions), std::string::npos) << outcome.err;
}

TEST(ZekCommand, RejectsBadInput) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        expectOneErrorLine(run(kBuiltZek, c.args), 2, c.mentions);
    }
}

// zek copied into a tree of its own, whose ../lib/sszek holds what the test
// puts there.
class ZekElsewhere {
public:
    ZekElsewhere() {
        std::filesystem::create_directories(root_.path() / "bin");
        std::filesystem::create_directories(libraryDir());
        std::filesystem::copy_file(kBuiltZek, zek());
        std::filesystem::permissions(zek(), std::filesystem::perms::owner_all);
    }
    std::filesystem::path zek() const { return root_.path() / "bin" / "zek"; }
    std::filesystem::path libraryDir() const { return root_.path() / "lib" / "sszek"; }
    std::filesystem::path root() const { return root_.path(); }

private:
    zek::test::TempDir root_;
};

// Any shared library that is not ours: the C maths library.
std::filesystem::path foreignLibrary() {
    void* cosAddress = reinterpret_cast<void*>(static_cast<double (*)(double)>(std::cos));
    Dl_info info{};
    if (dladdr(cosAddress, &info) == 0) throw std::runtime_error("dladdr found no maths library");
    return info.dli_fname;
}

TEST(ZekCommand, FindsTheLibraryBesideItself) {
    ZekElsewhere tree;
    std::filesystem::copy_file(zek::test::kBuiltLibrary, tree.libraryDir() / ZEK_LIBRARY_FILE);
    const Outcome outcome = run(tree.zek(), {"--seed", "0", "-n", "3"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, kSeedZeroLines);
}

// The loader reads an empty or relative entry of LD_LIBRARY_PATH as the
// current directory, or a directory below it; an absolute one is somebody
// else's choice of library. None of them is where zek's library lives.
const std::optional<std::string> kLibraryPaths[] = {
    std::nullopt, "", ":", "/a::/b", "/usr/lib:", ".", "lib/sszek", "PLANTED_ABSOLUTE",
};

std::optional<std::string> libraryPathIn(const std::optional<std::string>& entry,
                                         const std::filesystem::path& planted) {
    if (entry == "PLANTED_ABSOLUTE") return planted.string();
    return entry;
}

// A library named like ours, planted in the current directory, in a
// directory below it and in an absolute directory.
void plant(const std::filesystem::path& library, const std::filesystem::path& cwd,
           const std::filesystem::path& absolute) {
    for (const auto& dir : {cwd, cwd / "lib" / "sszek", absolute}) {
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(library, dir / ZEK_LIBRARY_FILE);
    }
}

TEST(ZekCommand, LoadsNothingButTheLibraryBesideItself) {
    for (const auto& entry : kLibraryPaths) {
        SCOPED_TRACE(entry ? "LD_LIBRARY_PATH='" + *entry + "'" : "LD_LIBRARY_PATH unset");
        ZekElsewhere tree;
        zek::test::TempDir cwd, absolute;
        // A working library anywhere else is not taken when none is beside zek...
        plant(zek::test::kBuiltLibrary, cwd.path(), absolute.path());
        expectOneErrorLine(
            run(tree.zek(), {}, {{"LD_LIBRARY_PATH", libraryPathIn(entry, absolute.path())}}, cwd.path()), 1,
            "cannot load the aphorism library");
    }
}

TEST(ZekCommand, PrefersItsOwnLibraryToAnyPlantedOne) {
    for (const auto& entry : kLibraryPaths) {
        SCOPED_TRACE(entry ? "LD_LIBRARY_PATH='" + *entry + "'" : "LD_LIBRARY_PATH unset");
        ZekElsewhere tree;
        std::filesystem::copy_file(zek::test::kBuiltLibrary, tree.libraryDir() / ZEK_LIBRARY_FILE);
        zek::test::TempDir cwd, absolute;
        // ...and a foreign one elsewhere does not displace the one beside it.
        plant(foreignLibrary(), cwd.path(), absolute.path());
        const Outcome outcome = run(tree.zek(), {"--seed", "0", "-n", "3"},
                                    {{"LD_LIBRARY_PATH", libraryPathIn(entry, absolute.path())}}, cwd.path());
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, kSeedZeroLines);
    }
}

TEST(ZekCommand, LibraryWithoutZekIsAnError) {
    ZekElsewhere tree;
    std::filesystem::copy_file(foreignLibrary(), tree.libraryDir() / ZEK_LIBRARY_FILE);
    expectOneErrorLine(run(tree.zek(), {}), 2, "no ZEK");
}

// Output that cannot be written ends zek at the first failed write, with one
// line and status 1. The counts are far more than zek could print before the
// test's CPU limit if it went on after the failure.
TEST(ZekCommand, StopsAtTheFirstFailedWrite) {
    struct Case {
        std::vector<std::string> args;
        zek::test::Output output;
        std::string reason;
    };
    using zek::test::Output;
    const Case cases[] = {
        {{"-n", "1000000000"}, Output::Full, "No space left on device"},
        {{"-n", "1000000000", "--sjis"}, Output::Full, "No space left on device"},
        {{"-n", "1"}, Output::Full, "No space left on device"},
        {{"-n", "1000000000"}, Output::Closed, "Bad file descriptor"},
        {{"-n", "1000000000"}, Output::ReaderLeaves, "Broken pipe"},
        {{"--help"}, Output::Full, "No space left on device"},
        {{"--help"}, Output::Closed, "Bad file descriptor"},
        {{"--version"}, Output::Full, "No space left on device"},
        {{"--version"}, Output::Closed, "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " output " + std::to_string(static_cast<int>(c.output)));
        Outcome outcome = run(kBuiltZek, c.args, {{"LD_LIBRARY_PATH", std::nullopt}}, std::nullopt, c.output);
        if (c.output == Output::ReaderLeaves) {
            // The reader got its one line before it went.
            EXPECT_NE(outcome.out.find("とは、"), std::string::npos) << outcome.out;
            outcome.out.clear();
        }
        expectOneErrorLine(outcome, 1, "zek: cannot write to standard output: " + c.reason);
    }
}

}  // namespace
