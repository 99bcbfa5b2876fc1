// Helpers shared by the aphorism tests: Shift-JIS conversion, loading the
// built library and running the built zek. What Linux and Windows do their
// own way (toSjis, Library, run, where the built files are) is in
// support_posix.h and support_windows.h; the rest is here.
#pragma once

#include <zek.h>

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core.h"
#include "support/temp_dir.h"

namespace zek::test {

using sszek::test::readFile;
using sszek::test::TempDir;

// A finished run of a program: its exit status and all it wrote.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Variables for the child; a pair with no value unsets the variable.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

inline std::string callZek(zek_proc zek, int* count = nullptr) {
    char buffer[80];
    const int n = zek(buffer);
    if (count) *count = n;
    return std::string(buffer, static_cast<std::size_t>(n));
}

// The first `count` sentences after seeding with `seed`, from the generator
// itself.
inline std::vector<std::string> sentencesFromSeed(std::uint16_t seed, int count) {
    zek::Generator generator;
    generator.seed(seed);
    std::vector<std::string> out;
    char buffer[80];
    for (int i = 0; i < count; ++i) out.emplace_back(buffer, zek::compose(generator.next(), buffer));
    return out;
}

}  // namespace zek::test

#ifdef _WIN32
#include "support_windows.h"
#else
#include "support_posix.h"
#endif

namespace zek::test {

// Whether a fresh load of the built library seeds itself from the clock:
// its first sentences are those of the seed of some second during the
// load, read as the library's time by `libraryTime`. A copy of its own is a
// fresh load even if another test holds the library.
inline bool aFreshLoadSeedsFromTheClock(const std::function<std::int64_t(std::time_t)>& libraryTime) {
    TempDir dir;
    const auto copy = dir.path() / ZEK_LIBRARY_FILE;
    std::filesystem::copy_file(kBuiltLibrary, copy);
    const std::time_t before = std::time(nullptr);
    std::vector<std::string> got;
    {
        Library library(copy);
        for (int i = 0; i < 3; ++i) got.push_back(callZek(library.zek()));
    }
    const std::time_t after = std::time(nullptr);
    for (std::int64_t t = libraryTime(before); t <= libraryTime(after); ++t)
        if (got == sentencesFromSeed(zek::seedOf(t), 3)) return true;
    return false;
}

}  // namespace zek::test
