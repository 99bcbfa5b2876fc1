// Test support: writing a picture as a PNG file, for programs that take one
// (a compositor's background, a desktop picture).
//
//   sszek::test::writePng(path, width, height, pixels);   // 0x00RRGGBB, rows packed
//
// Header-only; needs zlib.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sszek::test {

namespace png_detail {
inline void putU32(std::string& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>(v >> shift));
}
inline std::string chunk(const std::string& type, const std::string& data) {
    std::string out;
    putU32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    putU32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    return out;
}
}  // namespace png_detail

// An 8-bit RGB PNG of the pixels; false when it could not be written.
inline bool writePng(const std::filesystem::path& path, int width, int height,
                     const std::vector<std::uint32_t>& pixels) {
    using namespace png_detail;
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * width));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            raw += {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        }
    }
    uLongf size = compressBound(raw.size());
    std::string deflated(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  raw.size(), 6) != Z_OK)
        return false;
    deflated.resize(size);
    std::string header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    header += {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, no filter choice, not interlaced
    std::ofstream out(path, std::ios::binary);
    out << "\x89PNG\r\n\x1a\n" << chunk("IHDR", header) << chunk("IDAT", deflated) << chunk("IEND", "");
    return static_cast<bool>(out.flush());
}

}  // namespace sszek::test
