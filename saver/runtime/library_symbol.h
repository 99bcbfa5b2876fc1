// Where a loaded library keeps a routine, in the system's own terms.
#pragma once

#include <string>

namespace sszek::runtime {

// The address of `name` in the library `handle`, or nullptr.
void* findSymbol(void* handle, const std::string& name);

}  // namespace sszek::runtime
