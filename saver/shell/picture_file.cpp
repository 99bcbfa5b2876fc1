#include "shell/picture_file.h"

#include "runtime/cairo_handles.h"

#include <stdexcept>

namespace sszek::shell {

platform::Image readPng(const std::string& path) {
    runtime::CairoSurface png(cairo_image_surface_create_from_png(path.c_str()));
    const cairo_status_t status = cairo_surface_status(png.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("sszek: cannot read the picture " + path + ": " + cairo_status_to_string(status) +
                                 "; give a readable PNG file");
    // Flatten whatever format the file had onto black, as a screen shows it.
    const int w = cairo_image_surface_get_width(png.get()), h = cairo_image_surface_get_height(png.get());
    runtime::CairoSurface rgb(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    {
        runtime::CairoContext cr(cairo_create(rgb.get()));
        cairo_set_source_rgb(cr.get(), 0, 0, 0);
        cairo_paint(cr.get());
        cairo_set_source_surface(cr.get(), png.get(), 0, 0);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(rgb.get());
    platform::Image image{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    const auto* data = cairo_image_surface_get_data(rgb.get());
    const int stride = cairo_image_surface_get_stride(rgb.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixels[static_cast<std::size_t>(y) * w + x] =
                reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride)[x] & 0xFFFFFFu;
    return image;
}

}  // namespace sszek::shell
