// The order and the header of a PNG file's chunks, judged chunk by chunk as
// the file is read: what a PNG reader stops at (a header it cannot decode, a
// chunk it must understand but does not know, a palette picture without its
// palette, no pixel data at all) is found here, before any pixel is decoded,
// and said in words. What a reader only warns about is let through, so every
// file a reader shows is still shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sszek::shell {

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int compression = 0;
    int filter = 0;
    int interlace = 0;

    // The 13 bytes of the IHDR chunk's data.
    static PngHeader from(const unsigned char* data);
    int channels() const;
    // Bytes of one row of `pixels` pixels, its filter-type byte not counted.
    std::uint64_t rowBytes(std::uint64_t pixels) const;
};

// Where one chunk's data lies in the file.
struct ChunkData {
    std::int64_t offset;
    std::uint32_t length;
};

class PngLayout {
public:
    // The next chunk, its checksum already found right: its four-byte type,
    // its data's place and, for the header, the data itself. Returns what is
    // wrong in words for a message ("its header gives a bit depth of 3; ..."),
    // or "" when nothing is.
    std::string add(std::string_view type, ChunkData where, const unsigned char* headerData);
    // After the IEND chunk: what is missing, or "".
    std::string finish() const;

    const PngHeader& header() const { return header_; }
    // The IDAT chunks a reader takes the pixels from: the first unbroken run.
    const std::vector<ChunkData>& pixelData() const { return pixelData_; }
    // The type of the chunk that broke the run of IDAT chunks, when more
    // came after it; "" when they are all together.
    const std::string& pixelDataSplitBy() const { return splitBy_; }

private:
    PngHeader header_;
    bool haveHeader_ = false;
    bool havePalette_ = false;
    std::vector<ChunkData> pixelData_;
    std::string runBrokenBy_;
    std::string splitBy_;
};

}  // namespace sszek::shell
