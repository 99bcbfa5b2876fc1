// The full-screen saver takes the keyboard and the pointer, so that every key
// and move reaches it without a click.
#pragma once

typedef struct _XDisplay Display;

namespace sszek::platform::x11 {

// Focus and grabs for `window`, which must be mapped. Another client may hold
// a grab for a moment (a menu), so each is tried for about half a second.
void grabInput(Display* display, unsigned long window);

}  // namespace sszek::platform::x11
