// sszek loads the aphorism library from one place: ../lib/sszek beside the
// program. A library planted in the current folder, or named by
// LD_LIBRARY_PATH (whose empty entries the loader reads as the current
// folder), is never loaded.
#include "hosting_support.h"

#include <gtest/gtest.h>

namespace sszek::test {
namespace {

namespace fs = std::filesystem;

// The library search paths a user or an attacker may have set.
const char* const kLibraryPaths[] = {nullptr, "", ":", "/a::/b", "/usr/lib:", ".", "lib/sszek", "PLANTED"};

// Records the first aphorism (scene 3 fetches one at 5 s) with `program`, in
// the folder `cwd`; its status and error output.
std::pair<int, std::string> recordAphorism(const std::string& program, const fs::path& cwd, const char* libraryPath,
                                           const fs::path& planted) {
    const auto err = cwd / "err";
    ChildSetup setup;
    setup.errorFile = err.string();
    setup.workingDir = cwd.string();
    if (!libraryPath)
        setup.env = {"LD_LIBRARY_PATH"};
    else
        setup.env = {"LD_LIBRARY_PATH=" +
                     (std::string(libraryPath) == "PLANTED" ? planted.string() : std::string(libraryPath))};
    Process recording({program, "--record", "out", "--scene", "3", "--duration", "7", "--seed", "1"}, setup);
    const int status = recording.waitExit();
    return {status, readFile(err)};
}

// Plants `library` as zekdll2.so in the current folder, in ./lib/sszek and
// in a folder of its own.
fs::path plant(const fs::path& cwd, const fs::path& library) {
    for (const fs::path& folder : {cwd, cwd / "lib" / "sszek", cwd / "planted"}) {
        fs::create_directories(folder);
        fs::copy_file(library, folder / "zekdll2.so", fs::copy_options::overwrite_existing);
    }
    return cwd / "planted";
}

TEST(LibraryLocation, LoadsNothingButTheLibraryBesideItself) {
    // A copy of sszek with no library beside it, and a working one planted
    // everywhere else.
    TempDir dir;
    fs::create_directories(dir.path() / "bin");
    const fs::path copy = dir.path() / "bin" / "sszek";
    fs::copy_file(sszekPath(), copy);
    fs::permissions(copy, fs::perms::owner_all);
    const fs::path cwd = dir.path() / "work";
    const fs::path planted = plant(cwd, fs::path(SSZEK_LIB_DIR) / "zekdll2.so");
    for (const char* path : kLibraryPaths) {
        const auto [status, errors] = recordAphorism(copy.string(), cwd, path, planted);
        const std::string label = path ? path : "(unset)";
        EXPECT_EQ(status, 1) << label << ": " << errors;
        EXPECT_EQ(errors.rfind("sszek: cannot load the library zekdll2.so", 0), 0u) << label << ": " << errors;
        EXPECT_NE(errors.find((dir.path() / "bin/../lib/sszek/zekdll2.so").string()), std::string::npos)
            << label << ": " << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << label << ": " << errors;
        fs::remove_all(cwd / "out");
    }
}

TEST(LibraryLocation, PrefersItsOwnLibraryToAnyPlantedOne) {
    // A foreign library named zekdll2.so everywhere but beside sszek: loading
    // it would fail for want of the routine ZEK.
    TempDir dir;
    const fs::path cwd = dir.path() / "work";
    fs::path foreign;
    for (const char* candidate : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6",
                                  "/lib64/libm.so.6", "/usr/lib/libm.so.6"})
        if (fs::exists(candidate)) foreign = candidate;
    ASSERT_FALSE(foreign.empty()) << "no libm.so.6 to plant (apt-get install libc6)";
    const fs::path planted = plant(cwd, foreign);
    for (const char* path : kLibraryPaths) {
        const auto [status, errors] = recordAphorism(sszekPath(), cwd, path, planted);
        const std::string label = path ? path : "(unset)";
        EXPECT_EQ(status, 0) << label << ": " << errors;
        EXPECT_EQ(errors, "") << label;
        fs::remove_all(cwd / "out");
    }
}

}  // namespace
}  // namespace sszek::test
