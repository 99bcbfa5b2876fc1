#include "shell/desktop_outline.h"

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
        for (int x = 1; x < width; ++x)
            out.pixels[static_cast<std::size_t>(y) * width + x] ^= source(x - 1, y - 1);
    return out;
}

platform::Image outlineOf(platform::Image&& desktop, int width, int height) {
    if (desktop.width != width || desktop.height != height) return outlineOf(desktop, width, height);
    // From the bottom-right corner backwards, so every pixel's upper-left
    // neighbour still holds the desktop's value when it is read.
    platform::Image out = std::move(desktop);
    for (int y = height - 1; y >= 1; --y)
        for (int x = width - 1; x >= 1; --x)
            out.pixels[static_cast<std::size_t>(y) * width + x] =
                (out.pixels[static_cast<std::size_t>(y) * width + x] ^
                 out.pixels[static_cast<std::size_t>(y - 1) * width + x - 1]) & 0xFFFFFFu;
    for (int x = 0; x < width; ++x) out.pixels[x] &= 0xFFFFFFu;
    for (int y = 0; y < height; ++y) out.pixels[static_cast<std::size_t>(y) * width] &= 0xFFFFFFu;
    return out;
}

}  // namespace sszek::shell
