/*
 * Turns XPM text into pixels in two passes: the colour lines fill a table indexed by character,
 * then each row looks its characters up in it.
 */
#include "runtime/xpm_image.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace sszek::runtime {

platform::Image imageFromXpm(std::span<const char* const> lines) {
    int width = 0, height = 0, colours = 0, perPixel = 0;
    // The lines are one header, the colours, then the rows: "16 16 4 1" needs at least 21. Extra
    // lines are ignored.
    if (lines.empty() || std::sscanf(lines[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 ||
        width <= 0 || height <= 0 || colours <= 0 || perPixel != 1 ||
        lines.size() < 1 + static_cast<std::size_t>(colours) + static_cast<std::size_t>(height))
        throw std::invalid_argument("not an XPM picture with one character per pixel");
    // Wider than a pixel and signed, so that -1 can mark an undefined character while 0 remains
    // black.
    std::array<std::int64_t, 256> palette;
    palette.fill(-1);
    for (int i = 0; i < colours; ++i) {
        const char* line = lines[1 + i];
        const char* value = std::strstr(line + 1, " c ");
        if (!*line || !value) throw std::invalid_argument("XPM colour line without a colour");
        value += 3;
        std::uint32_t rgb = 0;
        if (value[0] == '#' && std::strlen(value) == 7)
            rgb = static_cast<std::uint32_t>(std::strtoul(value + 1, nullptr, 16));
        else if (std::strcmp(value, "None") != 0)
            throw std::invalid_argument(std::string("XPM colour not in #RRGGBB form: ") + value);
        // The cast keeps the index within 0 to 255 where char is signed. A character defined twice
        // keeps its last colour.
        palette[static_cast<unsigned char>(line[0])] = rgb;
    }
    platform::Image image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        const char* row = lines[1 + colours + y];
        // Checked before the loop, so row[x] stays inside the string.
        if (std::strlen(row) != static_cast<std::size_t>(width)) throw std::invalid_argument("XPM row of wrong length");
        for (int x = 0; x < width; ++x) {
            const std::int64_t rgb = palette[static_cast<unsigned char>(row[x])];
            if (rgb < 0) throw std::invalid_argument("XPM pixel of a colour it does not define");
            image.pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint32_t>(rgb);
        }
    }
    return image;
}

}  // namespace sszek::runtime
