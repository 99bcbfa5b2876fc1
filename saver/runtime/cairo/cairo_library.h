// Cairo, loaded at the first picture drawn rather than with the program:
// with pixman, FreeType, fontconfig, libpng and the rest it is ten libraries
// for the loader, and the screen is covered before anything is drawn. The
// calls are typed from Cairo's own header.
#pragma once

#include <cairo.h>

namespace sszek::runtime {

#define SSZEK_CAIRO_CALLS(X)                      \
    X(cairo_clip)                                 \
    X(cairo_clip_extents)                         \
    X(cairo_create)                               \
    X(cairo_destroy)                              \
    X(cairo_fill)                                 \
    X(cairo_font_face_destroy)                    \
    X(cairo_font_options_create)                  \
    X(cairo_font_options_destroy)                 \
    X(cairo_font_options_set_antialias)           \
    X(cairo_font_options_set_hint_metrics)        \
    X(cairo_font_options_set_hint_style)          \
    X(cairo_get_target)                           \
    X(cairo_image_surface_create)                 \
    X(cairo_image_surface_create_for_data)        \
    X(cairo_image_surface_create_from_png)        \
    X(cairo_image_surface_create_from_png_stream) \
    X(cairo_image_surface_get_data)               \
    X(cairo_image_surface_get_format)             \
    X(cairo_image_surface_get_height)             \
    X(cairo_image_surface_get_stride)             \
    X(cairo_image_surface_get_width)              \
    X(cairo_line_to)                              \
    X(cairo_matrix_init_identity)                 \
    X(cairo_matrix_init_scale)                    \
    X(cairo_move_to)                              \
    X(cairo_paint)                                \
    X(cairo_rectangle)                            \
    X(cairo_restore)                              \
    X(cairo_save)                                 \
    X(cairo_scaled_font_create)                   \
    X(cairo_scaled_font_destroy)                  \
    X(cairo_scaled_font_status)                   \
    X(cairo_set_antialias)                        \
    X(cairo_set_line_width)                       \
    X(cairo_set_operator)                         \
    X(cairo_set_source_rgb)                       \
    X(cairo_set_source_surface)                   \
    X(cairo_status)                               \
    X(cairo_status_to_string)                     \
    X(cairo_stroke)                               \
    X(cairo_surface_destroy)                      \
    X(cairo_surface_flush)                        \
    X(cairo_surface_get_type)                     \
    X(cairo_surface_mark_dirty)                   \
    X(cairo_surface_mark_dirty_rectangle)         \
    X(cairo_surface_status)                       \
    X(cairo_toy_font_face_create)

struct CairoCalls {
#define SSZEK_CAIRO_POINTER(name) decltype(&::name) name = nullptr;
    SSZEK_CAIRO_CALLS(SSZEK_CAIRO_POINTER)
#undef SSZEK_CAIRO_POINTER
};

// The calls, the library loaded at the first; a library that cannot be
// loaded is a RuntimeFailure that names its package.
const CairoCalls& cairo();

}  // namespace sszek::runtime
