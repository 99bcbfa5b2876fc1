// Zero pages given back to the system with madvise, reading as zero after.
#include "runtime/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace sszek::runtime {
namespace {

// The bytes or-ed together, without stopping early: a loop the compiler
// widens, much quicker over a screen's worth of pages than looking at each
// word in turn.
bool allZero(const unsigned char* p, std::size_t bytes) {
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + sizeof(std::uint64_t) <= bytes; i += sizeof(std::uint64_t)) {
        std::uint64_t word;
        __builtin_memcpy(&word, p + i, sizeof word);
        any |= word;
    }
    for (; i < bytes; ++i) any |= p[i];
    return any == 0;
}

}  // namespace

ZeroPageRelease::ZeroPageRelease(void* data, std::size_t bytes)
    : page_(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE))) {
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    first_ = (begin + page_ - 1) / page_ * page_;
    end_ = std::max(first_, (begin + bytes) / page_ * page_);
    zeroBytes_.assign((end_ - first_) / page_, 0);
    kept_.assign(zeroBytes_.size(), false);
}

void ZeroPageRelease::written(const void* part, std::size_t bytes) {
    auto at = reinterpret_cast<std::uintptr_t>(part);
    const std::uintptr_t stop = at + bytes;
    while (at < stop) {
        // Up to the next page boundary.
        const std::uintptr_t next = std::min(stop, (at / page_ + 1) * page_);
        if (at >= first_ && at < end_) {
            const std::size_t i = (at - first_) / page_;
            if (!kept_[i]) {
                if (allZero(reinterpret_cast<const unsigned char*>(at), next - at))
                    zeroBytes_[i] += static_cast<std::uint32_t>(next - at);
                else
                    kept_[i] = true;
            }
        }
        at = next;
    }
}

void ZeroPageRelease::release() {
    std::uintptr_t runStart = 0;
    auto flush = [&](std::uintptr_t runEnd) {
        if (runStart && runEnd > runStart) madvise(reinterpret_cast<void*>(runStart), runEnd - runStart, MADV_DONTNEED);
        runStart = 0;
    };
    for (std::size_t i = 0; i < zeroBytes_.size(); ++i) {
        const std::uintptr_t p = first_ + i * page_;
        const bool zero = !kept_[i] && zeroBytes_[i] == page_;
        if (zero && !runStart) runStart = p;
        if (!zero) flush(p);
    }
    flush(end_);
    // Once only: the pages are the system's now.
    std::fill(zeroBytes_.begin(), zeroBytes_.end(), 0);
}

void releaseZeroPages(void* data, std::size_t bytes) {
    ZeroPageRelease pages(data, bytes);
    pages.written(data, bytes);
    pages.release();
}

}  // namespace sszek::runtime
