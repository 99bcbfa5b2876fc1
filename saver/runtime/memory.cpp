#include "runtime/memory.h"

#ifdef _WIN32

namespace sszek::runtime {

// Windows has no way to give pages back that keeps them reading as zero
// (a reset page's contents are undefined), so they stay.
void releaseZeroPages(void*, std::size_t) {}

}  // namespace sszek::runtime

#else

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace sszek::runtime {

void releaseZeroPages(void* data, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + bytes) / page * page;
    std::uintptr_t runStart = 0;
    auto flush = [&](std::uintptr_t runEnd) {
        if (runStart && runEnd > runStart) madvise(reinterpret_cast<void*>(runStart), runEnd - runStart, MADV_DONTNEED);
        runStart = 0;
    };
    for (std::uintptr_t p = first; p < end; p += page) {
        const auto* words = reinterpret_cast<const std::uint64_t*>(p);
        const bool zero = std::all_of(words, words + page / sizeof(std::uint64_t), [](std::uint64_t w) { return w == 0; });
        if (zero && !runStart) runStart = p;
        if (!zero) flush(p);
    }
    flush(end);
}

}  // namespace sszek::runtime

#endif  // _WIN32
