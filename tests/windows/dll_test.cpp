// zekdll2.dll as Windows loads it: its export table, its entry point running
// the load and unload routines, and seeding from the local clock.
#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "core.h"
#include "support.h"

namespace {

// The names in the export table of a loaded module.
std::set<std::string> exported_names(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::set<std::string> names;
  if (entry.Size == 0) return names;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  const auto* name_offsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    names.insert(reinterpret_cast<const char*>(base + name_offsets[i]));
  // Every exported address has a name: no routine is reachable by ordinal only.
  EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames);
  return names;
}

TEST(WindowsLibrary, ExportsExactlyTheFourRoutinesUndecorated) {
  zek::test::Library library(zek::test::kBuiltLibrary);
  EXPECT_EQ(exported_names(library.module()), (std::set<std::string>{"LIBMAIN", "WEP", "ZEK", "ZEKSEED"}));
}

TEST(WindowsLibrary, CallingLoadAndUnloadAgainIsHarmless) {
  using libmain_proc = int16_t (*)(uint16_t, uint16_t, uint16_t, char*);
  using wep_proc = int16_t (*)(int16_t);
  zek::test::Library library(zek::test::kBuiltLibrary);
  library.zekseed()(0);
  EXPECT_EQ(library.get<libmain_proc>("LIBMAIN")(0, 0, 0, nullptr), 1);
  EXPECT_EQ(library.get<wep_proc>("WEP")(0), 1);
  EXPECT_EQ(zek::test::callZek(library.zek()), zek::test::toSjis("感謝とは、偉大なる睡眠である。"));
}

// Seconds since 1970 of the machine's local date and time read as Japan
// Standard Time, as the library computes its seed with TZ unset.
std::int64_t local_as_japan_time(std::time_t now) {
  std::tm local{};
  localtime_s(&local, &now);
  return static_cast<std::int64_t>(_mkgmtime(&local)) - 9 * 3600;
}

std::vector<std::string> sentences_from_seed(std::uint16_t seed, int count) {
  zek::Generator generator;
  generator.seed(seed);
  std::vector<std::string> out;
  char buffer[80];
  for (int i = 0; i < count; ++i) out.emplace_back(buffer, zek::compose(generator.next(), buffer));
  return out;
}

TEST(WindowsLibrary, LoadSeedsFromTheLocalClockAsJapanTime) {
  ASSERT_EQ(std::getenv("TZ"), nullptr) << "run without TZ, as Windows programs are";
  // A copy of its own is a fresh load even if another test holds the library.
  zek::test::TempDir dir;
  const auto copy = dir.path() / ZEK_LIBRARY_FILE;
  std::filesystem::copy_file(zek::test::kBuiltLibrary, copy);
  const std::time_t before = std::time(nullptr);
  std::vector<std::string> got;
  {
    zek::test::Library library(copy);
    for (int i = 0; i < 3; ++i) got.push_back(zek::test::callZek(library.zek()));
  }
  const std::time_t after = std::time(nullptr);
  bool matched = false;
  for (std::int64_t t = local_as_japan_time(before); t <= local_as_japan_time(after); ++t)
    matched = matched || got == sentences_from_seed(zek::seedOf(t), 3);
  EXPECT_TRUE(matched);
}

}  // namespace
