/*
 * Implements the part of zlib's interface that writing PNG files needs: a raw deflate compressor
 * and the two checksums. Each call to deflate compresses all the input it is given into a pending
 * buffer, then hands out as much as the caller's output space holds; repeated calls drain the
 * rest. Repeats are sought at three distances only, which suits rows of three-byte pixels, and
 * fixed Huffman codes spare building tables. The stream's state carries the pending bytes and the
 * learnt row length between calls.
 */
#include "zlib.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <vector>

struct sszek_deflate_state {
    std::vector<Bytef> pending;  // compressed, not yet handed out
    std::size_t handedOut = 0;
    bool finished = false;       // the final block is in `pending`
    int rowBytes = 0;            // learnt from the input: the distance to the row above
};

namespace {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;

// Entry i belongs to symbol 257 + i. A length is sent as that symbol plus its excess over the
// base, in the number of extra bits given below.
constexpr std::array<int, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase{1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                            33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                            1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kWindow = 32768;

// Packs bits into bytes, the lowest bit of a byte first. Whole bytes go out at once, but a partial
// one stays inside until align(), so a writer must be aligned before it is dropped.
class BitWriter {
public:
    explicit BitWriter(std::vector<Bytef>& out) : out_(out) {}
    // `count` bits of `value`, lowest first.
    void bits(std::uint32_t value, int count) {
        // Fewer than 8 bits are left over between calls, so the 64-bit buffer has ample room. The
        // value must have no bits above count, or they would spoil the ones that follow.
        buffer_ |= static_cast<std::uint64_t>(value) << used_;
        used_ += count;
        while (used_ >= 8) {
            out_.push_back(static_cast<Bytef>(buffer_));
            buffer_ >>= 8;
            used_ -= 8;
        }
    }
    // A Huffman code: its bits go out from the highest.
    void code(std::uint32_t value, int length) {
        // bits() sends the lowest bit first, so the code is mirrored: 0x30 in 8 bits, 00110000, is
        // passed on as 00001100.
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((value >> i) & 1u) << (length - 1 - i);
        bits(reversed, length);
    }
    void align() {
        if (used_ > 0) bits(0, 8 - used_);
    }

private:
    std::vector<Bytef>& out_;
    std::uint64_t buffer_ = 0;
    int used_ = 0;
};

// The fixed literal/length code of RFC 1951, 3.2.6.
void literalOrLength(BitWriter& w, int symbol) {
    // Literals up to 143 take 8 bits and the rest 9: 200 becomes 0x190 + 56 = 0x1C8. The end of
    // block, 256, is seven zero bits.
    if (symbol < 144) w.code(0x30 + symbol, 8);
    else if (symbol < 256) w.code(0x190 + (symbol - 144), 9);
    else if (symbol < 280) w.code(symbol - 256, 7);
    else w.code(0xC0 + (symbol - 280), 8);
}

// Takes lengths 3 to 258 and distances 1 to 32768; the first bases, 3 and 1, end the searches.
// Length 20 at distance 100 is symbol 269 (base 19) with 1 in two extra bits, then distance code
// 13 (base 97) with 3 in five.
void match(BitWriter& w, int length, int distance) {
    int l = static_cast<int>(kLengthBase.size()) - 1;
    while (kLengthBase[static_cast<std::size_t>(l)] > length) --l;
    literalOrLength(w, 257 + l);
    w.bits(static_cast<std::uint32_t>(length - kLengthBase[static_cast<std::size_t>(l)]), kLengthExtra[static_cast<std::size_t>(l)]);
    int d = static_cast<int>(kDistanceBase.size()) - 1;
    while (kDistanceBase[static_cast<std::size_t>(d)] > distance) --d;
    w.code(static_cast<std::uint32_t>(d), 5);
    w.bits(static_cast<std::uint32_t>(distance - kDistanceBase[static_cast<std::size_t>(d)]), kDistanceExtra[static_cast<std::size_t>(d)]);
}

int matchLength(const Bytef* data, std::size_t at, std::size_t size, std::size_t distance) {
    // A distance of 0 stands for an unknown row length. One beyond at would reach before this
    // call's input, so each run is compressed without need of earlier data.
    if (distance == 0 || distance > at || distance > kWindow) return 0;
    // The match may run past at into bytes it produces itself: at distance 1 a single byte is
    // repeated up to 258 times.
    const std::size_t limit = std::min<std::size_t>(kMaxMatch, size - at);
    std::size_t n = 0;
    while (n < limit && data[at + n] == data[at + n - distance]) ++n;
    return static_cast<int>(n);
}

// The rows of a PNG band each start with a filter byte of 0; the distance
// between two of them is the row's length (a wrong guess costs only size:
// every repeat is checked byte by byte).
int guessRowBytes(const Bytef* data, std::size_t size) {
    if (size < 2 || data[0] != 0) return 0;
    // A row is one filter byte plus three bytes per pixel, so the candidates are 4, 7, 10 and so
    // on; 100 pixels make 301. A single row yields 0, as the stride must be below the size.
    for (std::size_t stride = 4; stride < size && stride <= kWindow; stride += 3) {
        if (size % stride != 0) continue;
        bool rows = true;
        for (std::size_t at = stride; rows && at < size; at += stride) rows = data[at] == 0;
        if (rows) return static_cast<int>(stride);
    }
    return 0;
}

void compressBlock(sszek_deflate_state& s, const Bytef* data, std::size_t size, bool last) {
    // Learnt once and then kept; while it is still 0, the next block tries again.
    if (s.rowBytes == 0) s.rowBytes = guessRowBytes(data, size);
    BitWriter w(s.pending);
    w.bits(last ? 1 : 0, 1);
    w.bits(1, 2);  // fixed Huffman codes
    for (std::size_t i = 0; i < size;) {
        int best = 0;
        std::size_t bestDistance = 0;
        for (std::size_t distance : {std::size_t{3}, static_cast<std::size_t>(s.rowBytes), std::size_t{1}}) {
            const int n = matchLength(data, i, size, distance);
            // Strictly longer, so on a tie the earlier distance in the list stays.
            if (n > best) {
                best = n;
                bestDistance = distance;
            }
        }
        if (best >= kMinMatch) {
            match(w, best, static_cast<int>(bestDistance));
            i += static_cast<std::size_t>(best);
        } else {
            literalOrLength(w, data[i]);
            ++i;
        }
    }
    // A decoder finds the end of the block only by this symbol, so it is needed even for empty
    // input.
    literalOrLength(w, 256);  // end of block
    if (last) {
        w.align();
    } else {
        // An empty stored block puts the stream on a byte boundary, as a
        // sync flush does, so the next run starts a new block on its own.
        w.bits(0, 3);
        w.align();
        // The stored block's length, 0, and its complement, each in two bytes.
        for (Bytef b : {0x00, 0x00, 0xFF, 0xFF}) s.pending.push_back(b);
    }
}

std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Eight single-bit steps worked out ahead for every byte value, which lets crc32 take a
        // whole byte per lookup.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::uint32_t kAdlerBase = 65521;

}  // namespace

extern "C" {

int deflateInit2(z_stream* strm, int, int method, int windowBits, int, int) {
    // Negative windowBits asks zlib for raw deflate data without header or trailer, the only form
    // written here. The level, memory and strategy arguments have no effect.
    if (!strm || method != Z_DEFLATED || windowBits >= 0) return Z_STREAM_ERROR;
    strm->state = new (std::nothrow) sszek_deflate_state;
    return strm->state ? Z_OK : Z_MEM_ERROR;
}

int deflateReset(z_stream* strm) {
    if (!strm || !strm->state) return Z_STREAM_ERROR;
    // The row length outlives the reset, so the next run of rows need not search for it; a wrong
    // one costs only size.
    const int rowBytes = strm->state->rowBytes;
    *strm->state = sszek_deflate_state{};
    strm->state->rowBytes = rowBytes;
    return Z_OK;
}

// The worst case is 9 bits for each byte, hence the extra eighth; the 16 covers the block header,
// the end symbol and the closing empty block.
uLong deflateBound(z_stream*, uLong sourceLen) { return sourceLen + sourceLen / 8 + 16; }

int deflate(z_stream* strm, int flush) {
    if (!strm || !strm->state || (flush != Z_SYNC_FLUSH && flush != Z_FINISH)) return Z_STREAM_ERROR;
    sszek_deflate_state& s = *strm->state;
    // Finishing writes a final block even without input, but only once. A call without input after
    // that, or a sync flush without input, merely drains what is pending.
    if (strm->avail_in > 0 || (flush == Z_FINISH && !s.finished)) {
        // Nothing can follow the final block until deflateReset.
        if (s.finished) return Z_STREAM_ERROR;
        compressBlock(s, strm->next_in, strm->avail_in, flush == Z_FINISH);
        s.finished = flush == Z_FINISH;
        strm->next_in += strm->avail_in;
        strm->avail_in = 0;
    }
    // When the output space is too small the remainder stays in pending, and handedOut marks where
    // the next call goes on.
    const std::size_t n = std::min<std::size_t>(strm->avail_out, s.pending.size() - s.handedOut);
    std::copy_n(s.pending.begin() + static_cast<std::ptrdiff_t>(s.handedOut), n, strm->next_out);
    s.handedOut += n;
    strm->next_out += n;
    strm->avail_out -= static_cast<uInt>(n);
    if (s.handedOut == s.pending.size()) {
        s.pending.clear();
        s.handedOut = 0;
        // Reported only when the last byte is out; until then Z_OK tells a finishing caller to
        // come back with more space.
        if (s.finished) return Z_STREAM_END;
    }
    return Z_OK;
}

int deflateEnd(z_stream* strm) {
    if (!strm || !strm->state) return Z_STREAM_ERROR;
    delete strm->state;
    // With the pointer cleared, a second deflateEnd returns an error and does not delete twice.
    strm->state = nullptr;
    return Z_OK;
}

uLong crc32(uLong crc, const Bytef* buf, uInt len) {
    static const std::array<std::uint32_t, 256> table = crcTable();
    // Inverting on entry undoes the inversion on return, so a result can be passed back in to
    // continue over the next piece; a new checksum starts from 0.
    std::uint32_t c = static_cast<std::uint32_t>(crc) ^ 0xFFFFFFFFu;
    for (uInt i = 0; i < len; ++i) c = table[(c ^ buf[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uLong adler32(uLong adler, const Bytef* buf, uInt len) {
    // The low half is the sum of the bytes, the high half the sum of those sums; a new checksum
    // starts from 1.
    std::uint32_t a = adler & 0xFFFF, b = (adler >> 16) & 0xFFFF;
    for (uInt i = 0; i < len;) {
        // 5552 bytes is the most that cannot overflow before the modulo.
        const uInt chunk = std::min<uInt>(len - i, 5552);
        for (uInt k = 0; k < chunk; ++k) {
            a += buf[i + k];
            b += a;
        }
        a %= kAdlerBase;
        b %= kAdlerBase;
        i += chunk;
    }
    return (b << 16) | a;
}

uLong adler32_combine(uLong adler1, uLong adler2, z_off_t len2) {
    // The checksum of A then B from those of A and B: B's running sums all
    // grow by A's first sum, once per byte of B.
    const std::uint64_t n = static_cast<std::uint64_t>(len2) % kAdlerBase;
    const std::uint64_t a1 = adler1 & 0xFFFF, b1 = (adler1 >> 16) & 0xFFFF;
    const std::uint64_t a2 = adler2 & 0xFFFF, b2 = (adler2 >> 16) & 0xFFFF;
    // Both first sums include the starting 1, so one is taken off; adding the base keeps the
    // unsigned value from going below zero.
    const std::uint64_t a = (a1 + a2 + kAdlerBase - 1) % kAdlerBase;
    // B's own sums counted its starting 1 once per byte, hence the minus n. For "a" (98, 98) and
    // "b" (99, 99): a = 98 + 99 - 1 = 196 and b = 98 + 99 + 98 - 1 = 294, as for "ab" in one go.
    const std::uint64_t b = (b1 + b2 + n * a1 + kAdlerBase - n) % kAdlerBase;
    return static_cast<uLong>((b << 16) | a);
}

}  // extern "C"
