// Writes the program's icon as a Windows icon file for the resources of
// sszek.scr: the picture of the X window's icon, so that the file, the form
// and the window show the same one. A tool of the build machine.
#include "shell/program_icon.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One image of 16 colours, 4 bits a pixel, opaque: an icon as the first
// Windows drew them. Empty when the picture has more colours.
std::vector<std::uint8_t> icoFileOf(const sszek::platform::Image& icon) {
    std::map<std::uint32_t, unsigned> index;
    std::vector<std::uint32_t> palette;
    for (const std::uint32_t p : icon.pixels)
        if (index.emplace(p & 0xFFFFFF, static_cast<unsigned>(palette.size())).second) palette.push_back(p & 0xFFFFFF);
    if (palette.size() > 16 || icon.width > 255 || icon.height > 255) return {};
    palette.resize(16, 0);

    const unsigned colourRow = ((static_cast<unsigned>(icon.width) * 4 + 31) / 32) * 4;
    const unsigned maskRow = ((static_cast<unsigned>(icon.width) + 31) / 32) * 4;
    const std::uint32_t imageBytes = 40 + 16 * 4 + (colourRow + maskRow) * static_cast<unsigned>(icon.height);
    std::vector<std::uint8_t> out;
    // The directory of one image.
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    out.push_back(static_cast<std::uint8_t>(icon.width));
    out.push_back(static_cast<std::uint8_t>(icon.height));
    out.push_back(16);
    out.push_back(0);
    put16(out, 1);
    put16(out, 4);
    put32(out, imageBytes);
    put32(out, 6 + 16);
    // The image: a bitmap of twice the height, the colours above the mask.
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(icon.width));
    put32(out, static_cast<std::uint32_t>(icon.height) * 2);
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);
    put32(out, (colourRow + maskRow) * static_cast<unsigned>(icon.height));
    put32(out, 0);
    put32(out, 0);
    put32(out, 16);
    put32(out, 0);
    for (const std::uint32_t c : palette) put32(out, c);  // blue, green, red, 0
    // Rows from the bottom up, two pixels a byte, the first in the high half.
    for (int y = icon.height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(colourRow, 0);
        for (int x = 0; x < icon.width; ++x) {
            const unsigned i = index.at(icon.at(x, y) & 0xFFFFFF);
            row[static_cast<std::size_t>(x) / 2] |= static_cast<std::uint8_t>(x % 2 ? i : i << 4);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    out.insert(out.end(), static_cast<std::size_t>(maskRow) * icon.height, 0);  // no pixel is see-through
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "sszek: usage: sszek_icon_ico FILE.ico\n");
        return 2;
    }
    const std::vector<std::uint8_t> file = icoFileOf(sszek::shell::programIcon());
    if (file.empty()) {
        std::fprintf(stderr,
                     "sszek: the program's icon has more than 16 colours or 255 pixels a side; "
                     "draw it in saver/shell/sszek_icon.xpm with fewer\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    const bool written = out && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (!out || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "sszek: cannot write the icon to %s; check that its folder exists and is writable\n",
                     argv[1]);
        return 1;
    }
    return 0;
}
