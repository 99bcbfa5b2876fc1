// zekdll2.dll as Windows loads it: its export table and seeding from the
// local clock.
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

// Seconds since 1970 of the machine's local date and time read as Japan
// Standard Time, as the library computes its seed with TZ unset.
std::int64_t local_as_japan_time(std::time_t now) {
    std::tm local{};
    localtime_s(&local, &now);
    return static_cast<std::int64_t>(_mkgmtime(&local)) - 9 * 3600;
}

TEST(WindowsLibrary, LoadSeedsFromTheLocalClockAsJapanTime) {
    ASSERT_EQ(std::getenv("TZ"), nullptr) << "run without TZ, as Windows programs are";
    EXPECT_TRUE(zek::test::aFreshLoadSeedsFromTheClock(local_as_japan_time));
}

}  // namespace
