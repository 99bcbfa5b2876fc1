/*
 * Converts between platform pictures and Cairo image surfaces. Towards Cairo, viewOf() wraps the
 * picture's own memory and paintImage() renews such a view when it no longer matches before
 * drawing from it; the other way, imageOf() copies the pixels into a new picture.
 */
#include "runtime/cairo/image_surface.h"
#include "runtime/cairo/cairo_library.h"

#include <cstdint>

namespace sszek::runtime {

CairoSurface viewOf(const platform::Image& image) {
    static_assert(sizeof(std::uint32_t) == 4);
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data()));
    return CairoSurface(cairo().cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, image.width, image.height,
                                                                    image.width * 4));
}

void paintImage(cairo_t* cr, CairoSurface& view, const platform::Image& image, int x, int y) {
    // New pixels of the same size show only by their address, so the pointer is compared too.
    if (!view ||
        cairo().cairo_image_surface_get_data(view.get()) !=
            reinterpret_cast<const unsigned char*>(image.pixels.data()) ||
        cairo().cairo_image_surface_get_width(view.get()) != image.width ||
        cairo().cairo_image_surface_get_height(view.get()) != image.height)
        view = viewOf(image);
    cairo().cairo_set_source_surface(cr, view.get(), x, y);
    cairo().cairo_paint(cr);
}

platform::Image imageOf(cairo_surface_t* surface) {
    // Drawing still pending must reach memory before the pixels are read directly.
    cairo().cairo_surface_flush(surface);
    const int w = cairo().cairo_image_surface_get_width(surface), h = cairo().cairo_image_surface_get_height(surface);
    const auto* data = cairo().cairo_image_surface_get_data(surface);
    const int stride = cairo().cairo_image_surface_get_stride(surface);
    platform::Image image{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    // Rows are found by Cairo's stride in bytes, but packed by width: with w = 100 and stride 400,
    // pixel (2, 1) goes from byte 408 to index 102. The mask drops the top byte, so 0xFF102030
    // becomes 0x102030.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixels[static_cast<std::size_t>(y) * w + x] =
                reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride)[x] & 0xFFFFFFu;
    return image;
}

}  // namespace sszek::runtime
