// The drawing interface as plain pixel work: boxes, lines, outlines and
// pictures, the same on every machine. Windows draws with it; its text goes
// through GDI (gdi/gdi_text_engine.cpp), as coverage that is blended in here.
#pragma once

#include "runtime/canvas.h"

#include <cstdint>
#include <vector>

namespace sszek::runtime {

struct Layer::Impl {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // premultiplied 0xAARRGGBB
};

// Pictures are drawn straight from their own pixels; nothing is kept.
struct PictureView::Impl {};

struct Canvas::Impl {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;  // in pixels
    bool hasAlpha = false;   // a layer: premultiplied, with alpha
    platform::PixelRect clip;
    std::vector<platform::PixelRect> saved;

    std::uint32_t* row(int y) { return pixels + static_cast<std::size_t>(y) * stride; }
    // Covers pixels [x0, x1) of row y with `colour` (0x00BBGGRR), if inside the clip.
    void span(int y, int x0, int x1, Colour colour);
    // Blends `colour` through 8-bit coverage values whose top-left pixel lies at (x, y).
    void blendCoverage(const std::uint8_t* coverage, std::size_t coverageStride, int x, int y, int width, int height,
                       Colour colour);
};

}  // namespace sszek::runtime
