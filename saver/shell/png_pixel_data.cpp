/*
 * Inflates the pixel data piece by piece into one reused buffer and counts it against the bytes
 * the header calls for. The constructor works out the row lengths, feed() inflates and hands each
 * piece to walk(), and fault() gives the verdict once feeding is over. Once done_ is set nothing
 * more is inflated; gaveUp_ marks a check that ended without a verdict.
 */
#include "shell/png_pixel_data.h"

#include "printable.h"

#include <algorithm>

namespace sszek::shell {
namespace {

// A reader goes on past the last row to the end of the stream (its checksum
// among it); this check gives up on a stream that goes on much further.
constexpr std::uint64_t kLookedPastTheEnd = 64 << 20;

}  // namespace

PixelDataCheck::PixelDataCheck(const PngHeader& header) : header_(header), out_(64 * 1024) {
    const std::uint64_t w = header.width, h = header.height;
    if (header.interlace == 0) {
        passes_.push_back({h, 1 + header.rowBytes(w)});
    } else {
        // The seven passes of the interlaced order; an empty one has no rows.
        static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& [x, y, dx, dy] : kPasses) {
            // The comparison comes first because w - x is unsigned and would wrap. For the second
            // pass (x 4, dx 8), a width of 5 gives (5 - 4 + 7) / 8 = 1 column and a width of 4
            // gives none.
            const std::uint64_t pw = w > static_cast<std::uint64_t>(x) ? (w - x + dx - 1) / dx : 0;
            const std::uint64_t ph = h > static_cast<std::uint64_t>(y) ? (h - y + dy - 1) / dy : 0;
            if (pw > 0 && ph > 0) passes_.push_back({ph, 1 + header.rowBytes(pw)});
        }
    }
    for (const Pass& p : passes_) expected_ += p.rows * p.rowLength;
    started_ = inflateInit(&zlib_) == Z_OK;
    // Without a working inflater feed() returns false at once and fault() reports nothing.
    gaveUp_ = done_ = !started_;
}

PixelDataCheck::~PixelDataCheck() {
    if (started_) inflateEnd(&zlib_);
}

// A buffer may end inside a row, so pass_, row_ and inRow_ carry the position to the next call.
// Bytes past the last row are counted in seen_ but not examined.
void PixelDataCheck::walk(const unsigned char* out, std::size_t size) {
    seen_ += size;
    while (size > 0 && pass_ < passes_.size()) {
        const Pass& p = passes_[pass_];
        if (inRow_ == 0 && out[0] > 4) {
            std::string where = "row " + std::to_string(row_ + 1);
            if (passes_.size() > 1) where += " of interlace pass " + std::to_string(pass_ + 1);
            fault_ = where + " of its pixels has filter type " + std::to_string(out[0]) + "; PNG has 0 to 4";
            done_ = true;
            return;
        }
        // With rows of 31 bytes, a piece of 64 is taken as 31, 31 and 2, leaving inRow_ at 2.
        const std::uint64_t step = std::min<std::uint64_t>(size, p.rowLength - inRow_);
        out += step;
        size -= static_cast<std::size_t>(step);
        inRow_ += step;
        if (inRow_ == p.rowLength) {
            inRow_ = 0;
            if (++row_ == p.rows) row_ = 0, ++pass_;
        }
    }
}

bool PixelDataCheck::feed(const unsigned char* data, std::size_t size) {
    zlib_.next_in = const_cast<unsigned char*>(data);
    zlib_.avail_in = static_cast<uInt>(size);
    while (!done_) {
        zlib_.next_out = out_.data();
        zlib_.avail_out = static_cast<uInt>(out_.size());
        const int rc = inflate(&zlib_, Z_NO_FLUSH);
        // Walked before rc is looked at, so bytes inflated ahead of an error still count, and a
        // bad filter type among them is the fault reported.
        walk(out_.data(), out_.size() - zlib_.avail_out);
        if (done_) break;
        if (rc == Z_STREAM_END) {
            ended_ = done_ = true;
        } else if (rc == Z_OK && seen_ > expected_ + kLookedPastTheEnd) {
            gaveUp_ = done_ = true;
        } else if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) {
            fault_ = "its compressed pixel data is broken: " +
                     printable(zlib_.msg ? zlib_.msg : "a dictionary it needs is missing");
            done_ = true;
        } else if (rc != Z_OK) {
            // Z_BUF_ERROR: it needs the next bytes. Z_MEM_ERROR: nothing
            // can be learnt.
            if (rc == Z_MEM_ERROR) gaveUp_ = done_ = true;
            break;
        } else if (zlib_.avail_in == 0 && zlib_.avail_out > 0) {
            // Spare output room means inflate has nothing left to hand over. A full buffer may
            // leave more pending, so the loop goes round again even with no input left.
            break;
        }
    }
    return !done_;
}

std::string PixelDataCheck::fault(const std::string& splitBy) const {
    // An empty fault_ is returned both for good data and after giving up.
    if (!fault_.empty() || gaveUp_ || (ended_ && seen_ >= expected_)) return fault_;
    // A reader takes only the first run of IDAT chunks.
    const std::string split =
        splitBy.empty() ? ""
                        : ": its " + printable(splitBy) + " chunk comes between IDAT chunks, which PNG keeps together";
    // Every row is there, but the stream's end was not reached.
    if (seen_ >= expected_) return "its compressed pixel data does not end in its IDAT chunks" + split;
    return "its pixel data stops after " + std::to_string(seen_) + " of the " + std::to_string(expected_) +
           " bytes that its " + std::to_string(header_.width) + " x " + std::to_string(header_.height) +
           " pixels need" + split;
}

}  // namespace sszek::shell
