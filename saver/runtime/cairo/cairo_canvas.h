// The Cairo back end's side of the drawing interface, for the text engine.
#pragma once

#include "runtime/cairo/cairo_handles.h"
#include "runtime/canvas.h"

namespace sszek::runtime {

struct Layer::Impl {
    CairoSurface surface;
};

struct PictureView::Impl {
    CairoSurface view;  // a view of the picture's pixels
};

struct Canvas::Impl {
    CairoSurface target;  // set when the canvas made its own view of the pixels
    CairoContext cr;
};

inline cairo_t* cairoOf(Canvas& canvas) { return canvas.impl().cr.get(); }

}  // namespace sszek::runtime
