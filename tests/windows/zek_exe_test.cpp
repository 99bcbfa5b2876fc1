// zek.exe as Windows runs it: the library only from its own folder, never
// from the current one or PATH. What it prints and refuses is checked by
// the tests shared with Linux (tests/aphorism/zek_command_test.cpp).
#include <gtest/gtest.h>

#include "support.h"
#include "zek_outcome.h"

namespace {

using zek::test::expectOneErrorLine;
using zek::test::kBuiltZek;
using zek::test::kSeedZeroLines;
using zek::test::Outcome;
using zek::test::run;

// zek.exe copied into a folder of its own, with a working folder beside it.
class ZekElsewhere {
public:
    ZekElsewhere() {
        std::filesystem::create_directories(programDir());
        std::filesystem::create_directories(workingDir());
        std::filesystem::copy_file(kBuiltZek, zek());
    }
    std::filesystem::path zek() const { return programDir() / "zek.exe"; }
    std::filesystem::path programDir() const { return root_.path() / "program"; }
    std::filesystem::path workingDir() const { return root_.path() / "work"; }

private:
    zek::test::TempDir root_;
};

TEST(WindowsZek, FindsTheLibraryBesideItself) {
    ZekElsewhere tree;
    std::filesystem::copy_file(zek::test::kBuiltLibrary, tree.programDir() / ZEK_LIBRARY_FILE);
    const Outcome outcome = run(tree.zek(), {"--seed", "0", "-n", "3"}, {}, tree.workingDir());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, kSeedZeroLines);
}

TEST(WindowsZek, NeverLoadsTheLibraryFromTheCurrentDirectoryOrPath) {
    ZekElsewhere tree;
    std::filesystem::copy_file(zek::test::kBuiltLibrary, tree.workingDir() / ZEK_LIBRARY_FILE);
    const std::string pathWithLibrary = tree.workingDir().string() + ";" + std::getenv("PATH");
    expectOneErrorLine(run(tree.zek(), {}, {{"PATH", pathWithLibrary}}, tree.workingDir()), 1, "cannot load");
}

TEST(WindowsZek, LibraryWithoutZekIsAnError) {
    // A DLL that is not ours: any system DLL without the routines will do.
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    ZekElsewhere tree;
    std::filesystem::copy_file(std::filesystem::path(system) / "version.dll", tree.programDir() / ZEK_LIBRARY_FILE);
    expectOneErrorLine(run(tree.zek(), {}, {}, tree.workingDir()), 2, "no ZEK");
}

}  // namespace
