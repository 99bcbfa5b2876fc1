#include "runtime/external.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>

namespace sszek::runtime {

ExternalLibrary::~ExternalLibrary() {
    if (handle_) dlclose(handle_);
}

void ExternalLibrary::load() {
    if (handle_) return;
    // A bare file name: the loader searches only the library path.
    const std::string name = fileName_.substr(fileName_.find_last_of('/') + 1);
    dlerror();
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        throw RuntimeFailure("sszek: cannot load the library " + name + ": " + (why ? why : "unknown error") +
                             "; install it beside sszek (lib/sszek) or put its folder on LD_LIBRARY_PATH");
    }
    if (onLoad) onLoad(*this);
}

void* ExternalLibrary::optionalSymbol(const std::string& routine) {
    load();
    // Names are matched without regard to case, as declared names are.
    std::string upper = routine, lower = routine;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const std::string& candidate : {routine, upper, lower})
        if (void* p = dlsym(handle_, candidate.c_str())) return p;
    return nullptr;
}

void* ExternalLibrary::symbol(const std::string& routine) {
    if (void* p = optionalSymbol(routine)) return p;
    throw RuntimeFailure("sszek: the library " + fileName_ + " has no routine " + routine +
                         "; reinstall the aphorism library that belongs to this sszek");
}

}  // namespace sszek::runtime
