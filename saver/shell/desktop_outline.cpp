#include "shell/desktop_outline.h"

#include "runtime/memory.h"

namespace sszek::shell {

platform::Image outlineOf(const platform::Image& desktop, int width, int height) {
    platform::Image out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0)};
    auto source = [&](int x, int y) -> std::uint32_t {
        if (x >= desktop.width || y >= desktop.height) return 0;
        return desktop.at(x, y) & 0xFFFFFFu;
    };
    const int w = std::min(width, desktop.width), h = std::min(height, desktop.height);
    // The plain copy first, then the shifted copy combined into it.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.pixels[static_cast<std::size_t>(y) * width + x] = source(x, y);
    for (int y = 1; y < height; ++y)
        for (int x = 1; x < width; ++x) out.pixels[static_cast<std::size_t>(y) * width + x] ^= source(x - 1, y - 1);
    return out;
}

namespace {

// From the bottom row upwards, so every pixel's upper-left neighbour still
// holds the desktop's value when it is read. Within a row the two rows never
// overlap, which lets the compiler do many pixels at a time. `rowDone` sees
// each row once it holds its outline.
template <typename RowDone>
void outlineInPlace(platform::Image& picture, RowDone rowDone) {
    const int width = picture.width, height = picture.height;
    std::uint32_t* pixels = picture.pixels.data();
    for (int y = height - 1; y >= 1; --y) {
        std::uint32_t* __restrict row = pixels + static_cast<std::size_t>(y) * width;
        const std::uint32_t* __restrict above = row - width;
        row[0] &= 0xFFFFFFu;
        for (int x = 1; x < width; ++x) row[x] = (row[x] ^ above[x - 1]) & 0xFFFFFFu;
        rowDone(row);
    }
    if (height > 0) {
        for (int x = 0; x < width; ++x) pixels[x] &= 0xFFFFFFu;
        rowDone(pixels);
    }
}

}  // namespace

platform::Image outlineOf(platform::Image&& desktop, int width, int height) {
    if (desktop.width != width || desktop.height != height) return outlineOf(desktop, width, height);
    platform::Image out = std::move(desktop);
    outlineInPlace(out, [](const std::uint32_t*) {});
    return out;
}

platform::Image outlineForTheRun(platform::Image&& desktop, int width, int height) {
    platform::Image out;
    if (desktop.width != width || desktop.height != height) {
        out = outlineOf(desktop, width, height);
        runtime::releaseZeroPages(out.pixels.data(), out.pixels.size() * sizeof(out.pixels[0]));
        return out;
    }
    out = std::move(desktop);
    runtime::ZeroPageRelease pages(out.pixels.data(), out.pixels.size() * sizeof(out.pixels[0]));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    // Each row is looked at while it is still in the cache.
    outlineInPlace(out, [&](const std::uint32_t* row) { pages.written(row, rowBytes); });
    pages.release();
    return out;
}

}  // namespace sszek::shell
