/*
 * Turns pixels in a wl_shm layout into an upright 0x00RRGGBB Image. usableShmLayout is the gate:
 * imageFromShm reads nothing until format, sides, stride and byte count have passed it. Then
 * readRow converts row by row, with the row order reversed if asked, and applyOutputTransform
 * turns the result last. channelsOf is the one table of formats, so a format added there becomes
 * readable everywhere, provided its pixels are 32 bits wide.
 */
#include "platform/wayland/wayland_shm_image.h"

#include <wayland-client.h>

namespace sszek::platform::wayland {
namespace {

// Where each colour lies in a pixel's 32-bit little-endian word: the shift
// of its lowest bit, and how many bits each colour has.
struct Channels {
    int red = 0;
    int green = 0;
    int blue = 0;
    int bits = 8;
};

// Formats with alpha share the entry of their X twin, because the top or bottom bits left over are
// dropped either way.
std::optional<Channels> channelsOf(std::uint32_t format) {
    switch (format) {
    case WL_SHM_FORMAT_XRGB8888:
    case WL_SHM_FORMAT_ARGB8888: return Channels{16, 8, 0, 8};
    case WL_SHM_FORMAT_XBGR8888:
    case WL_SHM_FORMAT_ABGR8888: return Channels{0, 8, 16, 8};
    case WL_SHM_FORMAT_RGBX8888:
    case WL_SHM_FORMAT_RGBA8888: return Channels{24, 16, 8, 8};
    case WL_SHM_FORMAT_BGRX8888:
    case WL_SHM_FORMAT_BGRA8888: return Channels{8, 16, 24, 8};
    case WL_SHM_FORMAT_XRGB2101010:
    case WL_SHM_FORMAT_ARGB2101010: return Channels{20, 10, 0, 10};
    case WL_SHM_FORMAT_XBGR2101010:
    case WL_SHM_FORMAT_ABGR2101010: return Channels{0, 10, 20, 10};
    case WL_SHM_FORMAT_RGBX1010102:
    case WL_SHM_FORMAT_RGBA1010102: return Channels{22, 12, 2, 10};
    case WL_SHM_FORMAT_BGRX1010102:
    case WL_SHM_FORMAT_BGRA1010102: return Channels{2, 12, 22, 10};
    default: return std::nullopt;
    }
}

// Bounds each side so that 4 * width stays within int (131072 at most).
constexpr int kLargestSide = 32768;

// wl_shm's formats are little-endian words whatever the machine.
std::uint32_t wordAt(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void readRow(const std::uint8_t* row, int width, const Channels& c, std::uint32_t* out) {
    // The colours already lie where the Image wants them, so clearing the top byte is enough.
    if (c.bits == 8 && c.red == 16 && c.green == 8 && c.blue == 0) {
        for (int x = 0; x < width; ++x) out[x] = wordAt(row + 4 * x) & 0xFFFFFFu;
        return;
    }
    // Ten-bit colours lose their two lowest bits: mask is 1023 and drop is 2, so 1023 becomes 255
    // and 512 becomes 128. For eight bits drop is 0 and the value stays.
    const std::uint32_t mask = (1u << c.bits) - 1;
    const int drop = c.bits - 8;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t w = wordAt(row + 4 * x);
        const std::uint32_t r = ((w >> c.red) & mask) >> drop;
        const std::uint32_t g = ((w >> c.green) & mask) >> drop;
        const std::uint32_t b = ((w >> c.blue) & mask) >> drop;
        out[x] = r << 16 | g << 8 | b;
    }
}

}  // namespace

bool readableShmFormat(std::uint32_t format) { return channelsOf(format).has_value(); }

// Strict, so between two equally good formats it says false, and a caller that replaces its choice
// only on true keeps the first one.
bool preferShmFormat(std::uint32_t a, std::uint32_t b) {
    const auto direct = [](std::uint32_t f) { return f == WL_SHM_FORMAT_XRGB8888 || f == WL_SHM_FORMAT_ARGB8888; };
    return direct(a) && !direct(b);
}

bool usableShmLayout(const ShmLayout& layout, std::size_t bytes) {
    if (!readableShmFormat(layout.format)) return false;
    if (layout.width <= 0 || layout.height <= 0 || layout.width > kLargestSide || layout.height > kLargestSide)
        return false;
    if (layout.stride < 4 * layout.width) return false;
    // The last row needs only its pixels, not the whole stride.
    const std::size_t needed =
        static_cast<std::size_t>(layout.stride) * (layout.height - 1) + 4 * static_cast<std::size_t>(layout.width);
    // For width 100, height 10 and stride 512 that is 512 * 9 + 400 = 5008 bytes, not 5120.
    return needed <= bytes;
}

std::optional<Image> imageFromShm(std::span<const std::uint8_t> bytes, const ShmLayout& layout, bool yInvert,
                                  std::int32_t transform) {
    if (!usableShmLayout(layout, bytes.size())) return std::nullopt;
    // Has a value here, since the check above refuses formats without channels.
    const Channels channels = *channelsOf(layout.format);
    Image image{layout.width, layout.height,
                std::vector<std::uint32_t>(static_cast<std::size_t>(layout.width) * layout.height)};
    for (int y = 0; y < layout.height; ++y) {
        // With yInvert and height 4, picture row 0 comes from buffer row 3. This is done before
        // the transform, which expects rows from the top down.
        const int from = yInvert ? layout.height - 1 - y : y;
        readRow(bytes.data() + static_cast<std::size_t>(from) * layout.stride, layout.width, channels,
                image.pixels.data() + static_cast<std::size_t>(y) * layout.width);
    }
    if (transform == WL_OUTPUT_TRANSFORM_NORMAL) return image;
    return applyOutputTransform(image, transform);
}

Image applyOutputTransform(const Image& image, std::int32_t transform) {
    const int w = image.width;
    const int h = image.height;
    // The buffer holds the picture turned by the transform; each pixel of the
    // picture turned back, and where it lies in `image`.
    struct Source {
        int x, y;
    };
    // Walks the result and asks for the source of each pixel, so every result pixel is written
    // exactly once. The w and h passed in are those of `image`, not of the turned picture.
    Source (*source)(int x, int y, int w, int h) = nullptr;
    bool sideways = false;
    switch (transform) {
    case WL_OUTPUT_TRANSFORM_90:
        // A quarter turn clockwise: for a 4x3 image the result is 3x4, its (0, 0) comes from (0,
        // 2), the bottom left, and its (2, 0) from (0, 0).
        source = [](int x, int y, int, int h) { return Source{y, h - 1 - x}; };
        sideways = true;
        break;
    case WL_OUTPUT_TRANSFORM_180:
        source = [](int x, int y, int w, int h) { return Source{w - 1 - x, h - 1 - y}; };
        break;
    case WL_OUTPUT_TRANSFORM_270:
        // The opposite turn: the result's top left comes from the image's top right, (w - 1, 0).
        source = [](int x, int y, int w, int) { return Source{w - 1 - y, x}; };
        sideways = true;
        break;
    case WL_OUTPUT_TRANSFORM_FLIPPED: source = [](int x, int y, int w, int) { return Source{w - 1 - x, y}; }; break;
    case WL_OUTPUT_TRANSFORM_FLIPPED_90:
        // Rows and columns simply change places, so the top left corner stays put.
        source = [](int x, int y, int, int) { return Source{y, x}; };
        sideways = true;
        break;
    case WL_OUTPUT_TRANSFORM_FLIPPED_180: source = [](int x, int y, int, int h) { return Source{x, h - 1 - y}; }; break;
    case WL_OUTPUT_TRANSFORM_FLIPPED_270:
        // Mirrored along the other diagonal: the result's top left comes from the bottom right.
        source = [](int x, int y, int w, int h) { return Source{w - 1 - y, h - 1 - x}; };
        sideways = true;
        break;
    // WL_OUTPUT_TRANSFORM_NORMAL and values not known here give an unchanged copy, so `source` is
    // set whenever the loop below runs.
    default: return image;
    }
    // Quarter turns swap the sides; the number of pixels stays the same.
    Image turned{sideways ? h : w, sideways ? w : h, std::vector<std::uint32_t>(image.pixels.size())};
    for (int y = 0; y < turned.height; ++y)
        for (int x = 0; x < turned.width; ++x) {
            const Source s = source(x, y, w, h);
            turned.pixels[static_cast<std::size_t>(y) * turned.width + x] = image.at(s.x, s.y);
        }
    return turned;
}

}  // namespace sszek::platform::wayland
