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
        // The page's words or-ed together, without stopping early: a loop the
        // compiler widens, much quicker over a screen's worth of pages than
        // looking at each word in turn.
        const auto* words = reinterpret_cast<const std::uint64_t*>(p);
        std::uint64_t any = 0;
        for (std::size_t i = 0; i < page / sizeof(std::uint64_t); ++i) any |= words[i];
        const bool zero = any == 0;
        if (zero && !runStart) runStart = p;
        if (!zero) flush(p);
    }
    flush(end);
}

}  // namespace sszek::runtime

#endif  // _WIN32
