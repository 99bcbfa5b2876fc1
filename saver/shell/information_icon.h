// The information icon of a desktop's message boxes, drawn: a blue disc
// with a white "i", smooth at any size.
#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace sszek::shell {

// The icon `size` pixels square over `background` (0x00RRGGBB): the disc
// fills it, its edge blended into the background.
platform::Image informationIcon(int size, std::uint32_t background);

}  // namespace sszek::shell
