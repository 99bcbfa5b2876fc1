/*
 * Builds a library's path from the running program's own location, which the /proc/self/exe link
 * gives, so neither the current folder nor the way the program was started plays a part.
 */
#include "platform/library_folder.h"

#include <stdexcept>
#include <system_error>

namespace sszek::platform {

const char* const kLibraryFolder = SSZEK_LIBRARY_DIR;

std::filesystem::path libraryBesideProgram(const std::string& fileName) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("sszek: cannot find sszek's own location to load " + fileName +
                                 " (/proc/self/exe: " + error.message() + "); run it where /proc is mounted");
    return program.parent_path() / SSZEK_LIBRARY_DIR / fileName;
}

}  // namespace sszek::platform
