// Giving back the pages of a picture that hold nothing but zeros: what the
// picture holds must read the same afterwards, whichever word of a page is
// the only one that is not zero, and only pages seen whole and all zero go.
#include <gtest/gtest.h>

#include "runtime/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(ZeroPages, PagesWithAnyWordSetKeepTheirContent) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t words = page / sizeof(std::uint64_t);
    // Page by page: which word is set, or none.
    const std::vector<long> setWord = {-1, 0, -1, static_cast<long>(words - 1), static_cast<long>(words / 2),
                                       -1, 1, -1};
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
            const std::uint64_t expected = setWord[p] == static_cast<long>(w) ? 0x0000000100000000ull << p : 0;
            ASSERT_EQ(data[p * words + w], expected) << "page " << p << ", word " << w;
        }
    munmap(mapping, bytes);
}

// Which pages of a mapping are in memory.
std::vector<bool> resident(void* mapping, std::size_t pages) {
    std::vector<unsigned char> v(pages);
    mincore(mapping, pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), v.data());
    std::vector<bool> r;
    for (unsigned char c : v) r.push_back(c & 1);
    return r;
}

TEST(ZeroPages, PartsWrittenInAnyOrderGiveBackOnlyPagesSeenWholeAndZero) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Page by page: the one byte set (-1: none), and whether the picture's
    // writer reports every part of it.
    struct PageCase {
        long setByte;
        bool seenWhole;
    };
    const std::vector<PageCase> cases = {
        {-1, true}, {0, true},  {-1, true}, {-1, false}, {static_cast<long>(page - 1), true},
        {-1, true}, {-1, true}, {7, true}};
    const std::size_t bytes = page * cases.size();
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    auto* data = static_cast<unsigned char*>(mapping);
    std::memset(data, 0, bytes);
    for (std::size_t p = 0; p < cases.size(); ++p)
        if (cases[p].setByte >= 0)
            data[p * page + static_cast<std::size_t>(cases[p].setByte)] = static_cast<unsigned char>(p + 1);

    // Rows that straddle page boundaries, last row first, as the outline
    // writes them; the unseen page's bytes are left out.
    sszek::runtime::ZeroPageRelease release(data, bytes);
    const std::size_t row = page / 3 + 5;
    for (std::size_t end = bytes; end > 0;) {
        const std::size_t start = end > row ? end - row : 0;
        for (std::size_t at = start; at < end;) {
            const std::size_t p = at / page, stop = std::min(end, (p + 1) * page);
            if (cases[p].seenWhole) release.written(data + at, stop - at);
            at = stop;
        }
        end = start;
    }
    release.release();

    const auto inMemory = resident(mapping, cases.size());
    for (std::size_t p = 0; p < cases.size(); ++p) {
        const bool givenBack = cases[p].setByte < 0 && cases[p].seenWhole;
        EXPECT_EQ(inMemory[p], !givenBack) << "page " << p;
        for (std::size_t b = 0; b < page; ++b) {
            const unsigned char expected =
                cases[p].setByte == static_cast<long>(b) ? static_cast<unsigned char>(p + 1) : 0;
            ASSERT_EQ(data[p * page + b], expected) << "page " << p << ", byte " << b;
        }
    }
    munmap(mapping, bytes);
}

}  // namespace
