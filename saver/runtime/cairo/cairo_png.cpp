/*
 * Turns PNG data, pulled through a callback or read from a named file, into an opaque platform
 * picture. Both entry points let Cairo decode into a surface, check its status and hand a good one
 * to flattened(), which lays it over black and copies the pixels out through imageOf(). They
 * differ in how they fail: one throws a PngDecodeFailure sorted by cause, the other a
 * runtime_error with a line for the user.
 */
#include "printable.h"
#include "runtime/cairo/cairo_library.h"
#include "runtime/cairo/image_surface.h"
#include "runtime/png_file.h"

#include <new>

namespace sszek::runtime {
namespace {

platform::Image flattened(cairo_surface_t* png) {
    // Flatten whatever format the file had onto black, as a screen shows it.
    const int w = cairo().cairo_image_surface_get_width(png), h = cairo().cairo_image_surface_get_height(png);
    CairoSurface rgb(cairo().cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    // Cairo hands back an error surface, not null, so only the status tells of a failure.
    if (cairo().cairo_surface_status(rgb.get()) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
    {
        CairoContext cr(cairo().cairo_create(rgb.get()));
        // Black goes down first because the second paint blends over it: white at alpha 0x80 ends
        // as 0x808080.
        cairo().cairo_set_source_rgb(cr.get(), 0, 0, 0);
        cairo().cairo_paint(cr.get());
        cairo().cairo_set_source_surface(cr.get(), png, 0, 0);
        cairo().cairo_paint(cr.get());
    }
    return imageOf(rgb.get());
}

}  // namespace

platform::Image decodePng(const std::string&, const PngBytes& read) {
    // The closure is used only during this call, so a pointer to the caller's `read` is enough.
    CairoSurface png(cairo().cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int length) {
            return (*static_cast<const PngBytes*>(closure))(out, length) ? CAIRO_STATUS_SUCCESS
                                                                         : CAIRO_STATUS_READ_ERROR;
        },
        const_cast<PngBytes*>(&read)));
    const cairo_status_t status = cairo().cairo_surface_status(png.get());
    if (status == CAIRO_STATUS_SUCCESS) return flattened(png.get());
    const PngFault fault = status == CAIRO_STATUS_NO_MEMORY    ? PngFault::NoMemory
                           : status == CAIRO_STATUS_READ_ERROR ? PngFault::ReadError
                                                               : PngFault::Undecodable;
    throw PngDecodeFailure(fault, cairo().cairo_status_to_string(status));
}

platform::Image readPngFile(const std::string& path) {
    CairoSurface png(cairo().cairo_image_surface_create_from_png(path.c_str()));
    const cairo_status_t status = cairo().cairo_surface_status(png.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("sszek: cannot read the picture " + printable(path) + ": " +
                                 cairo().cairo_status_to_string(status) + "; give a readable PNG file");
    return flattened(png.get());
}

}  // namespace sszek::runtime
