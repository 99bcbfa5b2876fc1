#include "shell/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace sszek::shell {
namespace {

// Rows per band: small enough that a line of text touches few bands, large
// enough that a band's own deflate run costs little in size.
constexpr int kBandRows = 16;
// Only changed bands are compressed, so a level that searches for longer
// matches is affordable: 4 (the first with lazy matching) makes the show's
// frames 20 to 45 % smaller than 1 at about 1.5 times its cost, where 6 and 9
// add little but time. Rows are stored unfiltered: on these frames that is
// both faster and smaller than "Sub".
constexpr int kLevel = 4;

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    out.insert(out.end(), b, b + 4);
}

// Appends one chunk; `data` may point into `out` only before the call.
void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size) {
    putU32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    putU32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(size + 4))));
}

}  // namespace

struct PngEncoder::Deflater {
    z_stream z{};
    Deflater() {
        // A raw deflate run per band; the zlib wrapper is written once per file.
        if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&z); }
};

PngEncoder::PngEncoder() : deflater_(std::make_unique<Deflater>()) {}
PngEncoder::~PngEncoder() = default;

void PngEncoder::takeWhole(const platform::FrameBuffer& frame) {
    width_ = frame.width;
    height_ = frame.height;
    pixels_.resize(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
        std::memcpy(pixels_.data() + static_cast<std::size_t>(y) * width_,
                    frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride, static_cast<std::size_t>(width_) * 4);
    bands_.assign(static_cast<std::size_t>((height_ + kBandRows - 1) / kBandRows), Band{});
    fileStale_ = true;
}

bool PngEncoder::update(const platform::FrameBuffer& frame, std::span<const platform::PixelRect> changed) {
    if (frame.width != width_ || frame.height != height_ || pixels_.empty()) {
        takeWhole(frame);
        return true;
    }
    bool any = false;
    for (const platform::PixelRect& r : changed) {
        const int x0 = std::max(r.x, 0), x1 = std::min(r.x + r.width, width_);
        const int y0 = std::max(r.y, 0), y1 = std::min(r.y + r.height, height_);
        if (x0 >= x1) continue;
        const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 4;
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* src = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride + x0 * 4;
            std::uint32_t* dst = pixels_.data() + static_cast<std::size_t>(y) * width_ + x0;
            // Damage says where the picture may have changed; only pixels that
            // did make a new frame.
            if (std::memcmp(dst, src, bytes) == 0) continue;
            std::memcpy(dst, src, bytes);
            bands_[static_cast<std::size_t>(y / kBandRows)].stale = true;
            any = true;
        }
    }
    if (any) fileStale_ = true;
    return any;
}

void PngEncoder::compress(int band) {
    const int y0 = band * kBandRows, y1 = std::min(height_, y0 + kBandRows);
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(width_) * 3;
    rows_.resize(rowBytes * static_cast<std::size_t>(y1 - y0));
    std::uint8_t* out = rows_.data();
    for (int y = y0; y < y1; ++y) {
        *out++ = 0;  // filter: none
        const std::uint32_t* p = pixels_.data() + static_cast<std::size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
            *out++ = static_cast<std::uint8_t>(p[x] >> 16);
            *out++ = static_cast<std::uint8_t>(p[x] >> 8);
            *out++ = static_cast<std::uint8_t>(p[x]);
        }
    }
    Band& b = bands_[static_cast<std::size_t>(band)];
    b.adler = static_cast<std::uint32_t>(adler32(1, rows_.data(), static_cast<uInt>(rows_.size())));

    // Every band but the last ends on a byte boundary with its blocks left
    // open, so the bands join into one valid deflate stream.
    const bool last = band + 1 == static_cast<int>(bands_.size());
    z_stream& z = deflater_->z;
    deflateReset(&z);
    b.deflated.resize(deflateBound(&z, static_cast<uLong>(rows_.size())) + 16);
    z.next_in = rows_.data();
    z.avail_in = static_cast<uInt>(rows_.size());
    z.next_out = b.deflated.data();
    z.avail_out = static_cast<uInt>(b.deflated.size());
    for (;;) {
        const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (rc == Z_STREAM_ERROR) throw std::runtime_error("sszek: the frame could not be compressed");
        if (last ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out > 0)) break;
        const std::size_t used = b.deflated.size() - z.avail_out;
        b.deflated.resize(b.deflated.size() * 2);
        z.next_out = b.deflated.data() + used;
        z.avail_out = static_cast<uInt>(b.deflated.size() - used);
    }
    b.deflated.resize(b.deflated.size() - z.avail_out);
    b.stale = false;
}

const std::vector<std::uint8_t>& PngEncoder::file() {
    if (!fileStale_) return file_;
    std::size_t deflated = 0;
    std::uint32_t adler = 1;
    const auto bandRaw = [this](int band) {
        const int rows = std::min(height_, (band + 1) * kBandRows) - band * kBandRows;
        return static_cast<z_off_t>((1 + static_cast<std::size_t>(width_) * 3) * rows);
    };
    for (int i = 0; i < static_cast<int>(bands_.size()); ++i) {
        if (bands_[static_cast<std::size_t>(i)].stale) compress(i);
        deflated += bands_[static_cast<std::size_t>(i)].deflated.size();
        adler =
            static_cast<std::uint32_t>(adler32_combine(adler, bands_[static_cast<std::size_t>(i)].adler, bandRaw(i)));
    }

    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file_.clear();
    file_.reserve(8 + 25 + 12 + 2 + deflated + 4 + 12);
    file_.insert(file_.end(), signature, signature + 8);
    std::vector<std::uint8_t> header;
    putU32(header, static_cast<std::uint32_t>(width_));
    putU32(header, static_cast<std::uint32_t>(height_));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, not interlaced
    putChunk(file_, "IHDR", header.data(), header.size());

    // One IDAT: the zlib header, the bands, the checksum of all rows.
    const std::size_t idatLength = 2 + deflated + 4;
    putU32(file_, static_cast<std::uint32_t>(idatLength));
    const std::size_t idatStart = file_.size();
    file_.insert(file_.end(), {'I', 'D', 'A', 'T', 0x78, 0x01});
    for (const Band& b : bands_) file_.insert(file_.end(), b.deflated.begin(), b.deflated.end());
    putU32(file_, adler);
    putU32(file_, static_cast<std::uint32_t>(crc32(0, file_.data() + idatStart, static_cast<uInt>(idatLength + 4))));
    putChunk(file_, "IEND", nullptr, 0);
    fileStale_ = false;
    return file_;
}

}  // namespace sszek::shell
