// Between the platform's pictures (0x00RRGGBB pixels) and Cairo's surfaces.
#pragma once

#include "platform/platform.h"
#include "runtime/cairo/cairo_handles.h"

namespace sszek::runtime {

// A view of the image's own pixels, not a copy: a full-screen picture is
// megabytes, and the form, the surface and the snapshot all share one. The
// caller keeps the image alive for as long as the view is used.
CairoSurface viewOf(const platform::Image& image);

// Makes `view` a view of `image` again if the image's pixels were replaced
// since, and paints it with its top-left corner at (x, y).
void paintImage(cairo_t* cr, CairoSurface& view, const platform::Image& image, int x, int y);

// The pixels of a 32-bit image surface, as a platform picture.
platform::Image imageOf(cairo_surface_t* surface);

}  // namespace sszek::runtime
