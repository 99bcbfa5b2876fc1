// Test support: a private temporary folder, and reading a file whole.
//
//   sszek::test::TempDir dir;                 // a new folder, removed with all in it
//   sszek::test::readFile(dir.path() / "err");
//
// Header-only; for the Linux and the Windows builds alike.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <random>
#else
#include <stdlib.h>
#endif

namespace sszek::test {

class TempDir {
public:
    TempDir() {
        const auto base = std::filesystem::temp_directory_path();
#ifdef _WIN32
        // The Windows C runtime has no mkdtemp; a folder that already
        // exists is never taken over.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            auto candidate = base / ("sszek-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) path_ = candidate;
        }
        if (path_.empty()) throw std::runtime_error("cannot make a temporary folder in " + base.string());
#else
        std::string pattern = (base / "sszek-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder in " + base.string());
        path_ = pattern;
#endif
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The whole file, byte for byte; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace sszek::test
