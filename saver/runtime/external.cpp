/*
 * Finds a routine's address by trying several spellings of its name. Both lookups go through
 * optionalSymbol, which calls load first; symbol turns its nullptr into a RuntimeFailure.
 */
#include "runtime/external.h"

#include "runtime/library_symbol.h"

#include <algorithm>
#include <cctype>

namespace sszek::runtime {

void* ExternalLibrary::optionalSymbol(const std::string& routine) {
    load();
    // Names are matched without regard to case, as declared names are.
    std::string upper = routine, lower = routine;
    // Taking unsigned char keeps bytes above 127 within the range toupper accepts.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The declared spelling is tried first, and the first hit wins.
    for (const std::string& candidate : {routine, upper, lower})
        if (void* p = findSymbol(handle_, candidate)) return p;
    return nullptr;
}

void* ExternalLibrary::symbol(const std::string& routine) {
    if (void* p = optionalSymbol(routine)) return p;
    throw RuntimeFailure("sszek: the library " + fileName_ + " has no routine " + routine +
                         "; reinstall the aphorism library that belongs to this sszek");
}

}  // namespace sszek::runtime
