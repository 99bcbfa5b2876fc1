#include "runtime/memory.h"

namespace sszek::runtime {

// Windows has no way to give pages back that keeps them reading as zero
// (a reset page's contents are undefined), so they stay.
void releaseZeroPages(void*, std::size_t) {}

ZeroPageRelease::ZeroPageRelease(void*, std::size_t) {}
void ZeroPageRelease::written(const void*, std::size_t) {}
void ZeroPageRelease::release() {}

}  // namespace sszek::runtime
