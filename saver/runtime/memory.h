// Giving untouched-looking memory back to the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sszek::runtime {

// Hands every whole page of [data, data + bytes) that holds only zero bytes
// back to the system; reading it later gives zeros again. Worth it for a
// full-screen picture that is mostly black, such as a desktop's outline.
// Only memory that is a mapping of its own (a large block) is affected.
void releaseZeroPages(void* data, std::size_t bytes);

// The same for a picture being written part by part: each part is looked at
// right after it was written, while it is still in the cache, instead of
// reading the whole picture again at the end. A page goes back only when
// every byte of it was seen, all zero.
class ZeroPageRelease {
public:
    ZeroPageRelease(void* data, std::size_t bytes);
    // [part, part + bytes), inside the picture, now holds what it will keep.
    void written(const void* part, std::size_t bytes);
    // Gives back the pages found all zero.
    void release();

private:
    std::uintptr_t first_ = 0, end_ = 0;  // the whole pages
    std::uintptr_t page_ = 0;
    std::vector<std::uint32_t> zeroBytes_;  // seen, all zero, per page
    std::vector<bool> kept_;                // a byte other than zero seen
};

}  // namespace sszek::runtime
