#include "shell/picture_file.h"

#ifdef _WIN32
#include "shell/wic_png.h"

namespace sszek::shell {

platform::Image readPng(const std::string& path) { return readPngFile(path); }

}  // namespace sszek::shell
#else

#include "runtime/image_surface.h"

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
    return runtime::imageOf(rgb.get());
}

}  // namespace sszek::shell
#endif  // _WIN32
