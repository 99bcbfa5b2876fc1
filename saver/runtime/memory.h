// Giving untouched-looking memory back to the system.
#pragma once

#include <cstddef>

namespace sszek::runtime {

// Hands every whole page of [data, data + bytes) that holds only zero bytes
// back to the system; reading it later gives zeros again. Worth it for a
// full-screen picture that is mostly black, such as a desktop's outline.
// Only memory that is a mapping of its own (a large block) is affected.
void releaseZeroPages(void* data, std::size_t bytes);

}  // namespace sszek::runtime
