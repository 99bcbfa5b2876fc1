// The one line for a show or a recording that ran out of memory.
#pragma once

#include "shell/options.h"

#include <new>
#include <string>

namespace sszek::shell {

// Says what was being done, what could not be had (when known), the limit
// on the address space if there is one, and what to do.
std::string outOfMemoryMessage(const Options& options, const std::bad_alloc& failure);

}  // namespace sszek::shell
