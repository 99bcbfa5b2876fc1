// Having the kernel provide a range's pages in one call, before a frame
// writes every one of them: much cheaper than a fault for each page as it is
// first written. A kernel without the call faults them in as before.
#pragma once

#include <cstddef>

namespace sszek::platform {

void commitPages(void* data, std::size_t bytes);

}  // namespace sszek::platform
