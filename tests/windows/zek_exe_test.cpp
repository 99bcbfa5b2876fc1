// zek.exe, run as a Windows user runs it: UTF-8 into files, the library's
// bytes with --sjis, the library only from its own folder.
#include <gtest/gtest.h>

#include "support.h"

namespace {

using zek::test::kBuiltZek;
using zek::test::Outcome;
using zek::test::run;

const std::string seed_zero_lines =
    "感謝とは、偉大なる睡眠である。\n"
    "結論とは、魔性の理由である。\n"
    "構造とは、終りのない奴隷である。\n";

void expect_one_error_line(const Outcome& outcome, int status, const std::string& mentions) {
  EXPECT_EQ(outcome.status, status);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.rfind("zek: ", 0), 0u) << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_NE(outcome.err.find(mentions), std::string::npos) << outcome.err;
}

TEST(WindowsZek, PrintsUtf8OrTheLibrarysBytesIntoAFile) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--seed", "0", "-n", "3"}, seed_zero_lines},
      {{"-n3", "--seed=0"}, seed_zero_lines},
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

TEST(WindowsZek, RejectsBadInput) {
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  const Case cases[] = {
      {{"-n", "three"}, "'three'"},
      {{"--seed", "65536"}, "'65536'"},
      {{"--colour"}, "unknown option '--colour'"},
      {{"extra"}, "unexpected argument 'extra'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    expect_one_error_line(run(kBuiltZek, c.args), 2, c.mentions);
  }
}

// zek.exe copied into a folder of its own, with a working folder beside it.
class ZekElsewhere {
 public:
  ZekElsewhere() {
    std::filesystem::create_directories(program_dir());
    std::filesystem::create_directories(working_dir());
    std::filesystem::copy_file(kBuiltZek, zek());
  }
  std::filesystem::path zek() const { return program_dir() / "zek.exe"; }
  std::filesystem::path program_dir() const { return root_.path() / "program"; }
  std::filesystem::path working_dir() const { return root_.path() / "work"; }

 private:
  zek::test::TempDir root_;
};

TEST(WindowsZek, FindsTheLibraryBesideItself) {
  ZekElsewhere tree;
  std::filesystem::copy_file(zek::test::kBuiltLibrary, tree.program_dir() / ZEK_LIBRARY_FILE);
  const Outcome outcome = run(tree.zek(), {"--seed", "0", "-n", "3"}, {}, tree.working_dir());
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, seed_zero_lines);
}

TEST(WindowsZek, NeverLoadsTheLibraryFromTheCurrentDirectoryOrPath) {
  ZekElsewhere tree;
  std::filesystem::copy_file(zek::test::kBuiltLibrary, tree.working_dir() / ZEK_LIBRARY_FILE);
  const std::string path_with_library = tree.working_dir().string() + ";" + std::getenv("PATH");
  expect_one_error_line(run(tree.zek(), {}, {{"PATH", path_with_library}}, tree.working_dir()), 1,
                        "cannot load");
}

TEST(WindowsZek, LibraryWithoutZekIsAnError) {
  // A DLL that is not ours: a copy of the test's own C runtime helper is not
  // at hand, so any system DLL without the routines will do.
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  ZekElsewhere tree;
  std::filesystem::copy_file(std::filesystem::path(system) / "version.dll", tree.program_dir() / ZEK_LIBRARY_FILE);
  expect_one_error_line(run(tree.zek(), {}, {}, tree.working_dir()), 2, "no ZEK");
}

}  // namespace
