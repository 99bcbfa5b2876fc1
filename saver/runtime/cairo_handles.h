// RAII owners for the Cairo and Pango handles the runtime keeps.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

namespace sszek::runtime {

// Gives up one reference: a surface that a context still holds as target or source lives on until
// that context lets go. unique_ptr skips the call for a null handle.
struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
// Taking void* lets one deleter serve each of the GObject handle types below. A handle must own
// the reference it is given; a borrowed pointer would be released once too often.
struct GObjectDeleter {
    void operator()(void* o) const { g_object_unref(o); }
};
struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct FontFaceDeleter {
    void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};
// Font options are not reference counted, unlike surfaces, contexts and font faces, so this frees
// them at once.
struct FontOptionsDeleter {
    void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};

using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoContext = std::unique_ptr<cairo_t, CairoDeleter>;
using PangoFontMapHandle = std::unique_ptr<PangoFontMap, GObjectDeleter>;
using PangoContextHandle = std::unique_ptr<PangoContext, GObjectDeleter>;
using PangoLayoutHandle = std::unique_ptr<PangoLayout, GObjectDeleter>;
using PangoFontHandle = std::unique_ptr<PangoFont, GObjectDeleter>;
using PangoFontsetHandle = std::unique_ptr<PangoFontset, GObjectDeleter>;
using FontDescription = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;
using FontOptions = std::unique_ptr<cairo_font_options_t, FontOptionsDeleter>;
using FontFace = std::unique_ptr<cairo_font_face_t, FontFaceDeleter>;

}  // namespace sszek::runtime
