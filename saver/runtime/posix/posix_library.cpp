// The aphorism library through dlopen, from the package's library folder.
#include "platform/address_space.h"
#include "platform/library_folder.h"
#include "printable.h"
#include "runtime/external.h"
#include "runtime/library_symbol.h"

#include <dlfcn.h>

#include <filesystem>

namespace sszek::runtime {

void* findSymbol(void* handle, const std::string& name) { return dlsym(handle, name.c_str()); }

ExternalLibrary::~ExternalLibrary() {
    if (handle_) dlclose(handle_);
}

void ExternalLibrary::load() {
    if (handle_) return;
    const std::string name = fileName_.substr(fileName_.find_last_of('/') + 1);
    std::filesystem::path path;
    try {
        path = platform::libraryBesideProgram(name);
    } catch (const std::runtime_error& e) {
        throw RuntimeFailure(e.what());
    }
    // Its mappings are about as large as its file, and come out of the
    // libraries' room unless it is made first.
    std::error_code unknown;
    const auto bytes = std::filesystem::file_size(path, unknown);
    if (!unknown) platform::ensureRoomFor(static_cast<std::size_t>(bytes), "to load the library " + name);
    dlerror();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        throw RuntimeFailure("sszek: cannot load the library " + name + " (" +
                             (why ? printable(why) : "unknown error") + "); install it in " + platform::kLibraryFolder +
                             " from sszek's folder, as the package does");
    }
    if (onLoad) onLoad(*this);
}

}  // namespace sszek::runtime
