// Pictures kept in the source as XPM text (the program's icon).
#pragma once

#include "platform/platform.h"

#include <span>

namespace sszek::runtime {

// Decodes an XPM picture with one character per pixel and "#RRGGBB" colours
// (or "None", which becomes black, as an opaque icon shows it). Throws
// std::invalid_argument when the text is not such a picture.
platform::Image imageFromXpm(std::span<const char* const> lines);

}  // namespace sszek::runtime
