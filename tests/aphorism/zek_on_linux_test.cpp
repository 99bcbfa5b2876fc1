// zek as Linux runs it: the library only from beside itself, whatever
// LD_LIBRARY_PATH says, and output that cannot be written.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "support.h"
#include "zek_outcome.h"

namespace {

using zek::test::expectOneErrorLine;
using zek::test::kBuiltZek;
using zek::test::kSeedZeroLines;
using zek::test::Outcome;
using zek::test::run;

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

// Half-width kana are one byte in Shift-JIS and three in UTF-8; a sentence
// of nothing else is printed whole, not refused.
TEST(ZekCommand, PrintsTextThatGrowsThreefoldInUtf8) {
    ZekElsewhere tree;
    std::filesystem::copy_file(ZEK_HALFWIDTH_KANA_LIBRARY, tree.libraryDir() / ZEK_LIBRARY_FILE);
    // Shift-JIS 0xA1 to 0xDF are U+FF61 to U+FF9F.
    const auto utf8 = [](unsigned sjis) {
        const unsigned c = 0xFF61 + (sjis - 0xA1);
        return std::string{static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
    };
    ASSERT_EQ(utf8(0xB1), "ｱ");
    std::string line;
    for (unsigned i = 0; i < 48; ++i) line += utf8(i < 32 ? 0xB1 + i : 0xDD);
    const Outcome outcome = run(tree.zek(), {"-n", "2"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, line + "\n" + line + "\n");
    EXPECT_EQ(outcome.err, "");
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
