// A PNG's pixel data, inflated and walked row by row without being kept, to
// say what stops a reader from decoding it: compressed data that is damaged
// or does not end, data that stops before the last row, a row whose filter
// type PNG does not have. It runs only once a decode has failed, so a good picture is never
// inflated twice.
#pragma once

#include "shell/png_layout.h"

#include <zlib.h>

#include <cstddef>
#include <string>
#include <vector>

namespace sszek::shell {

class PixelDataCheck {
public:
    explicit PixelDataCheck(const PngHeader& header);
    ~PixelDataCheck();
    PixelDataCheck(const PixelDataCheck&) = delete;
    PixelDataCheck& operator=(const PixelDataCheck&) = delete;

    // The next bytes of the IDAT chunks, in order. False once more bytes
    // would change nothing.
    bool feed(const unsigned char* data, std::size_t size);
    // After the last bytes: what is wrong, in words for a message, or ""
    // when the data holds every row whole. `splitBy` is the type of a chunk
    // found between the IDAT chunks, or "".
    std::string fault(const std::string& splitBy) const;

private:
    struct Pass {
        std::uint64_t rows;
        std::uint64_t rowLength;  // with its filter-type byte
    };
    void walk(const unsigned char* out, std::size_t size);

    PngHeader header_;
    z_stream zlib_{};
    bool started_ = false;
    bool done_ = false;
    bool gaveUp_ = false;
    bool ended_ = false;
    std::string fault_;
    std::vector<Pass> passes_;
    std::size_t pass_ = 0;
    std::uint64_t row_ = 0;
    std::uint64_t inRow_ = 0;
    std::uint64_t seen_ = 0;
    std::uint64_t expected_ = 0;
    std::vector<unsigned char> out_;
};

}  // namespace sszek::shell
