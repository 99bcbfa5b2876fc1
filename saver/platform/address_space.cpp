#include "platform/address_space.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace sszek::platform {
namespace {

// Pango sorts and matches every new font set on two threads of its own, and
// fontconfig starts on a third; their work is shallow. The usual default is
// the stack limit, 8 MB each, enough to take a small address space whole;
// musl gives every thread 128 KB and the same libraries run there.
constexpr std::size_t kLibraryThreadStack = std::size_t{512} << 10;

}  // namespace

void settleMemoryUse() {
#ifdef __GLIBC__
    // Full-screen images are megabytes each and come and go with the scenes;
    // a fixed threshold keeps every one of them in its own mapping, so its
    // memory goes back to the system when it is freed and untouched pages
    // are never committed.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlock));
    // A heap per thread reserves 64 MB of address space for each; the show
    // runs on one thread and the libraries' threads allocate little.
    mallopt(M_ARENA_MAX, 1);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer's frames are larger, and its builds never run under a
    // limit on the address space.
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        if (pthread_attr_setstacksize(&attr, kLibraryThreadStack) == 0) pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
#endif
#endif
}

std::optional<std::size_t> addressSpaceLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::size_t>(limit.rlim_cur);
}

bool roomFor(std::size_t bytes) {
    // Without a limit the address space is far larger than memory.
    if (!addressSpaceLimit()) return true;
    if (bytes > SIZE_MAX - kLibraryHeadroom) return false;
    const std::size_t total = bytes + kLibraryHeadroom;
    // Reserving the range costs no memory; it is given back at once.
    void* range = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) return false;
    munmap(range, total);
    return true;
}

}  // namespace sszek::platform
