#include "platform/x11/x11_screen_claim.h"

#include <X11/Xlib.h>

namespace sszek::platform::x11 {

std::string screenClaimName(int screen) { return "_SSZEK_RUNNING_S" + std::to_string(screen); }

bool claimScreen(Display* display, unsigned long owner) {
    const Atom claim = XInternAtom(display, screenClaimName(DefaultScreen(display)).c_str(), False);
    if (claim == None) return false;
    // Looking and taking must be one step, or two copies starting together
    // could both find the selection free: the grab holds every other client
    // off for the two requests.
    XGrabServer(display);
    const bool free = XGetSelectionOwner(display, claim) == None;
    if (free) XSetSelectionOwner(display, claim, owner, CurrentTime);
    const bool ours = free && XGetSelectionOwner(display, claim) == owner;
    XUngrabServer(display);
    XFlush(display);
    return ours;
}

}  // namespace sszek::platform::x11
