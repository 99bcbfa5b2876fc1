// Pango, loaded when the first text is measured or drawn rather than with
// the program: with GLib, GIO, HarfBuzz, FriBidi and the rest it is sixteen
// libraries for the loader, and the first frame has no text. The calls are
// typed from Pango's own headers.
#pragma once

#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <memory>

namespace sszek::runtime {

// The font file's name (fontconfig) and whether its glyphs could be read
// (HarfBuzz) come from the libraries Pango brings.
#define SSZEK_PANGO_CALLS(X)                \
    X(FcPatternGetString)                   \
    X(g_object_unref)                       \
    X(hb_face_get_glyph_count)              \
    X(hb_font_get_face)                     \
    X(pango_cairo_context_set_font_options) \
    X(pango_cairo_context_set_resolution)   \
    X(pango_cairo_font_get_scaled_font)     \
    X(pango_cairo_font_map_new)             \
    X(pango_cairo_layout_path)              \
    X(pango_cairo_show_layout)              \
    X(pango_fc_font_get_pattern)            \
    X(pango_font_description_free)          \
    X(pango_font_description_new)           \
    X(pango_font_description_set_family)    \
    X(pango_font_description_set_size)      \
    X(pango_font_description_set_weight)    \
    X(pango_font_get_hb_font)               \
    X(pango_font_has_char)                  \
    X(pango_font_map_create_context)        \
    X(pango_font_map_load_fontset)          \
    X(pango_fontset_get_font)               \
    X(pango_language_from_string)           \
    X(pango_layout_get_extents)             \
    X(pango_layout_new)                     \
    X(pango_layout_set_font_description)    \
    X(pango_layout_set_text)

struct PangoCalls {
#define SSZEK_PANGO_MEMBER(name) decltype(&::name) name = nullptr;
    SSZEK_PANGO_CALLS(SSZEK_PANGO_MEMBER)
#undef SSZEK_PANGO_MEMBER
};

// Loads Pango at the first call; throws RuntimeFailure with a complete
// line when it is not installed.
const PangoCalls& pango();

struct GObjectDeleter {
    void operator()(void* o) const { pango().g_object_unref(o); }
};
struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango().pango_font_description_free(d); }
};

using PangoFontMapHandle = std::unique_ptr<PangoFontMap, GObjectDeleter>;
using PangoContextHandle = std::unique_ptr<PangoContext, GObjectDeleter>;
using PangoLayoutHandle = std::unique_ptr<PangoLayout, GObjectDeleter>;
using PangoFontHandle = std::unique_ptr<PangoFont, GObjectDeleter>;
using PangoFontsetHandle = std::unique_ptr<PangoFontset, GObjectDeleter>;
using FontDescription = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

}  // namespace sszek::runtime
