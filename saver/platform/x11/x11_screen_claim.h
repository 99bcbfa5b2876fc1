// One show per X screen, arbitrated by the X server itself: the copy that
// owns the selection "_SSZEK_RUNNING_S<screen>" runs. The server gives the
// selection up when its owner's connection ends, however it ends, and no
// file anywhere can be put in the way.
#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace sszek::platform::x11 {

std::string screenClaimName(int screen);

// Claims the default screen of `display` for `owner`, a window of ours.
// False when another client owns the claim already.
bool claimScreen(Display* display, unsigned long owner);

}  // namespace sszek::platform::x11
