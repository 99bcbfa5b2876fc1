#include "platform/address_space.h"

#include <windows.h>

namespace sszek::platform {

// Windows limits a process's committed memory (in a job), not its address
// space, and its heap needs no settings.
void settleMemoryUse() {}

std::optional<std::size_t> addressSpaceLimit() { return std::nullopt; }

bool roomFor(std::size_t bytes) {
    if (bytes > SIZE_MAX - kLibraryHeadroom) return false;
    const std::size_t total = bytes + kLibraryHeadroom;
    void* range = VirtualAlloc(nullptr, total, MEM_RESERVE, PAGE_NOACCESS);
    if (!range) return false;
    VirtualFree(range, 0, MEM_RELEASE);
    return true;
}

}  // namespace sszek::platform
