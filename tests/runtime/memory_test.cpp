// Giving back the pages of a picture that hold nothing but zeros: what the
// picture holds must read the same afterwards, whichever word of a page is
// the only one that is not zero.
#include <gtest/gtest.h>

#include "runtime/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(ZeroPages, PagesWithAnyWordSetKeepTheirContent) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t words = page / sizeof(std::uint64_t);
    // Page by page: which word is set, or none.
    const std::vector<long> setWord = {-1, 0, -1, static_cast<long>(words - 1), static_cast<long>(words / 2), -1, 1, -1};
    const std::size_t bytes = page * setWord.size();
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    auto* data = static_cast<std::uint64_t*>(mapping);
    std::memset(data, 0, bytes);
    for (std::size_t p = 0; p < setWord.size(); ++p)
        if (setWord[p] >= 0) data[p * words + static_cast<std::size_t>(setWord[p])] = 0x0000000100000000ull << p;

    sszek::runtime::releaseZeroPages(data, bytes);

    for (std::size_t p = 0; p < setWord.size(); ++p)
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t expected =
                setWord[p] == static_cast<long>(w) ? 0x0000000100000000ull << p : 0;
            ASSERT_EQ(data[p * words + w], expected) << "page " << p << ", word " << w;
        }
    munmap(mapping, bytes);
}

}  // namespace
