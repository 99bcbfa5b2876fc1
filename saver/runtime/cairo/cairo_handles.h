// RAII owners for the Cairo handles the runtime keeps.
#pragma once

#include <cairo.h>
#include "runtime/cairo/cairo_library.h"

#include <memory>

namespace sszek::runtime {

// Drops one reference; a surface that a context still draws on lives until that context lets go.
// unique_ptr does not call a deleter for null.
struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo().cairo_surface_destroy(s); }
};
// Also releases the context's reference to its target surface.
struct CairoDeleter {
    void operator()(cairo_t* c) const { cairo().cairo_destroy(c); }
};
struct FontFaceDeleter {
    void operator()(cairo_font_face_t* f) const { cairo().cairo_font_face_destroy(f); }
};
// Font options are not reference counted, so this frees them at once.
struct FontOptionsDeleter {
    void operator()(cairo_font_options_t* o) const { cairo().cairo_font_options_destroy(o); }
};

using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoContext = std::unique_ptr<cairo_t, CairoDeleter>;
using FontOptions = std::unique_ptr<cairo_font_options_t, FontOptionsDeleter>;
using FontFace = std::unique_ptr<cairo_font_face_t, FontFaceDeleter>;

}  // namespace sszek::runtime
