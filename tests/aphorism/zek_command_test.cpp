// The zek command, run as a user runs it.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cmath>

#include "support.h"

namespace {

using zek_test::built_zek;
using zek_test::library_search;
using zek_test::Outcome;
using zek_test::run;

const std::string seed_zero_lines =
    "感謝とは、偉大なる睡眠である。\n"
    "結論とは、魔性の理由である。\n"
    "構造とは、終りのない奴隷である。\n";

TEST(ZekCommand, PrintsWhatItIsAskedFor) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--seed", "0", "-n", "3"}, seed_zero_lines},
      {{"-n3", "--seed=0"}, seed_zero_lines},
      {{"--seed", "1"}, "感謝とは、慢性的な侮辱である。\n"},
      {{"--seed", "0", "--sjis"}, zek_test::to_sjis("感謝とは、偉大なる睡眠である。\n")},
      {{"--seed", "0", "-n", "0"}, ""},
      {{"--version"}, "zek " ZEK_EXPECTED_VERSION "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Outcome outcome = run(built_zek, c.args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST(ZekCommand, HelpShowsUsage) {
  const Outcome outcome = run(built_zek, {"--help"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out.rfind("usage: zek [-n COUNT] [--seed N] [--sjis]\n", 0), 0u) << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

TEST(ZekCommand, WithoutSeedPrintsCountLinesFromTheClock) {
  const Outcome outcome = run(built_zek, {"-n", "4"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 4);
}

void expect_one_error_line(const Outcome& outcome, int status, const std::string& mentions) {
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
    expect_one_error_line(run(built_zek, c.args), 2, c.mentions);
  }
}

// zek copied into a tree of its own, whose ../lib/sszek holds what the test
// puts there.
class ZekElsewhere {
 public:
  ZekElsewhere() {
    std::filesystem::create_directories(root_.path() / "bin");
    std::filesystem::create_directories(library_dir());
    std::filesystem::copy_file(built_zek, zek());
    std::filesystem::permissions(zek(), std::filesystem::perms::owner_all);
  }
  std::filesystem::path zek() const { return root_.path() / "bin" / "zek"; }
  std::filesystem::path library_dir() const { return root_.path() / "lib" / "sszek"; }
  std::filesystem::path root() const { return root_.path(); }

 private:
  zek_test::TempDir root_;
};

TEST(ZekCommand, FindsTheLibraryBesideItself) {
  ZekElsewhere tree;
  std::filesystem::copy_file(zek_test::built_library, tree.library_dir() / ZEK_LIBRARY_FILE);
  const Outcome outcome = run(tree.zek(), {"--seed", "0", "-n", "3"}, library_search(tree.library_dir()));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, seed_zero_lines);
}

TEST(ZekCommand, NeverLoadsTheLibraryFromTheCurrentDirectory) {
  ZekElsewhere tree;
  std::filesystem::copy_file(zek_test::built_library, tree.root() / ZEK_LIBRARY_FILE);
  expect_one_error_line(run(tree.zek(), {}, library_search(tree.library_dir()), tree.root()), 1,
                        "cannot load");
}

TEST(ZekCommand, LibraryWithoutZekIsAnError) {
  // Any shared library that is not ours: the C maths library.
  void* cos_address = reinterpret_cast<void*>(static_cast<double (*)(double)>(std::cos));
  Dl_info info{};
  ASSERT_NE(dladdr(cos_address, &info), 0);
  ZekElsewhere tree;
  std::filesystem::copy_file(info.dli_fname, tree.library_dir() / ZEK_LIBRARY_FILE);
  expect_one_error_line(run(tree.zek(), {}, library_search(tree.library_dir())), 2, "no ZEK");
}

}  // namespace
