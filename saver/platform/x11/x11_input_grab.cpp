/*
 * Gives a window the input focus, then tries in a bounded loop to grab the keyboard and the
 * pointer, and returns without reporting whether either grab succeeded.
 */
#include "platform/x11/x11_input_grab.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace sszek::platform::x11 {

void grabInput(Display* d, unsigned long window) {
    // An override-redirect window gets no focus from the window manager.
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    bool keyboard = false, pointer = false;
    for (int attempt = 0; attempt < 20 && !(keyboard && pointer); ++attempt) {
        // Pauses only between tries: 20 tries have 19 pauses of 25 ms, 475 ms of sleep at most.
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!keyboard)
            keyboard = XGrabKeyboard(d, window, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        if (!pointer)
            pointer = XGrabPointer(d, window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    }
    XFlush(d);
}

}  // namespace sszek::platform::x11
