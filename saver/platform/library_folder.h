// The program's own libraries (the aphorism library) live in one
// folder: ../lib/sszek from the program's folder, as built and as
// installed. They are opened by that absolute path only, so the loader
// searches nothing: not LD_LIBRARY_PATH, whose empty entries mean the
// current folder, nor the current folder itself.
#pragma once

#include <filesystem>
#include <string>

namespace sszek::platform {

// The library folder as a path relative to the program's folder ("../lib/sszek").
extern const char* const kLibraryFolder;

// The absolute path of `fileName` in the library folder. Throws
// std::runtime_error, one complete line that names the file, when the
// program's own location cannot be read.
std::filesystem::path libraryBesideProgram(const std::string& fileName);

}  // namespace sszek::platform
