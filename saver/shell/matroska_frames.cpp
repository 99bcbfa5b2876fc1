#include "shell/matroska_frames.h"

namespace sszek::shell {
namespace {

// An element's size, always in eight bytes: the writer never has to know a
// size before it is written, and the ffmpeg reader takes any length.
void putSize(std::string& out, std::uint64_t size) {
    out += static_cast<char>(0x01);
    for (int shift = 48; shift >= 0; shift -= 8) out += static_cast<char>(size >> shift & 0xFF);
}

void putId(std::string& out, std::uint32_t id) {
    std::string bytes;
    for (std::uint32_t v = id; v; v >>= 8) bytes.insert(bytes.begin(), static_cast<char>(v & 0xFF));
    out += bytes;
}

void putElement(std::string& out, std::uint32_t id, const std::string& payload) {
    putId(out, id);
    putSize(out, payload.size());
    out += payload;
}

void putUnsigned(std::string& out, std::uint32_t id, std::uint64_t value) {
    std::string bytes;
    for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift & 0xFF);
    putElement(out, id, bytes);
}

constexpr std::uint32_t kEbml = 0x1A45DFA3, kSegment = 0x18538067, kInfo = 0x1549A966, kTracks = 0x1654AE6B,
                        kTrackEntry = 0xAE, kVideo = 0xE0, kCluster = 0x1F43B675, kTimestamp = 0xE7,
                        kSimpleBlock = 0xA3;

}  // namespace

std::string matroskaHeader(int width, int height, const std::string& fourcc) {
    std::string ebml;
    putUnsigned(ebml, 0x4286, 1);  // EBMLVersion
    putUnsigned(ebml, 0x42F7, 1);  // EBMLReadVersion
    putUnsigned(ebml, 0x42F2, 4);  // EBMLMaxIDLength
    putUnsigned(ebml, 0x42F3, 8);  // EBMLMaxSizeLength
    putElement(ebml, 0x4282, "matroska");
    putUnsigned(ebml, 0x4287, 4);  // DocTypeVersion
    putUnsigned(ebml, 0x4285, 2);  // DocTypeReadVersion
    std::string out;
    putElement(out, kEbml, ebml);

    std::string info;
    putUnsigned(info, 0x2AD7B1, 1'000'000);  // TimestampScale: a tick is 1 ms
    putElement(info, 0x4D80, "sszek");       // MuxingApp
    putElement(info, 0x5741, "sszek");       // WritingApp
    std::string video;
    putUnsigned(video, 0xB0, static_cast<std::uint64_t>(width));   // PixelWidth
    putUnsigned(video, 0xBA, static_cast<std::uint64_t>(height));  // PixelHeight
    putElement(video, 0x2EB524, fourcc);                           // ColourSpace: the pixels' FourCC
    std::string track;
    putUnsigned(track, 0xD7, 1);    // TrackNumber
    putUnsigned(track, 0x73C5, 1);  // TrackUID
    putUnsigned(track, 0x83, 1);    // TrackType: video
    putElement(track, 0x86, "V_UNCOMPRESSED");
    putElement(track, kVideo, video);
    std::string entry;
    putElement(entry, kTrackEntry, track);

    // The segment's size is not known while it streams: all ones says so.
    putId(out, kSegment);
    out += std::string("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    putElement(out, kInfo, info);
    putElement(out, kTracks, entry);
    return out;
}

std::string matroskaFrameStart(long long ms, std::size_t bytes) {
    std::string timestamp;
    putUnsigned(timestamp, kTimestamp, static_cast<std::uint64_t>(ms));
    // Track 1, no offset from the cluster's time, a key frame.
    const std::string blockStart("\x81\x00\x00\x80", 4);
    std::string out;
    putId(out, kCluster);
    putSize(out, timestamp.size() + 1 + 8 + blockStart.size() + bytes);  // the block: its one-byte id, its size
    out += timestamp;
    putId(out, kSimpleBlock);
    putSize(out, blockStart.size() + bytes);
    out += blockStart;
    return out;
}

}  // namespace sszek::shell
