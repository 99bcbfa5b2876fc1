// The program's own allocations: under a limit on the address space every
// large block leaves the libraries their room (platform/address_space.h),
// so running short is the program's own failure, told in one line, and
// never a library's abort. Sanitizer builds keep their own allocator, and
// cannot run under such a limit anyway.
#include "platform/address_space.h"

#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

void* operator new(std::size_t bytes) {
    const bool large = bytes >= sszek::platform::kLargeBlock;
    if (large) sszek::platform::ensureRoomFor(bytes);
    for (;;) {
        if (void* block = std::malloc(bytes ? bytes : 1)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) {
            if (large) throw sszek::platform::AddressSpaceShortage(bytes, {});
            throw std::bad_alloc();
        }
        handler();
    }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

#endif
