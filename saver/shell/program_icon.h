// The program's icon: the form's and the window's, and the one desktop menus
// show (installed as a PNG made from the same picture).
#pragma once

#include "platform/platform.h"

namespace sszek::shell {

// 32 x 32 pixels in 16 colours at most: the show's dark-blue surface with the
// figure box, a line of text with the block cursor and the clock's frame.
platform::Image programIcon();

}  // namespace sszek::shell
