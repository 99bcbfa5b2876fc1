/*
 * Asks the kernel to back a buffer with writable pages ahead of its first use; the result is
 * ignored, as pages not provided still fault in later.
 */
#include "platform/commit_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sszek::platform {

void commitPages(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // madvise() needs a page-aligned start: with 4096-byte pages, 10000 rounds down to 8192.
    const auto begin = reinterpret_cast<std::uintptr_t>(data) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace sszek::platform
