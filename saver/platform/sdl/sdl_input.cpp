#include "platform/sdl/sdl_input.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/end_signals.h"
#include "platform/input_wait.h"
#include "platform/x11/x11_errors.h"

namespace sszek::platform::sdl {

using Clock = std::chrono::steady_clock;

InputQueue::InputQueue(WindowFrame& frame, Display* xDisplay, unsigned long hostWindow)
    : frame_(frame), xDisplay_(xDisplay), hostWindow_(hostWindow) {
    // The host's window ending reaches us only as a raw X event.
    if (hosted() && xDisplay_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void InputQueue::queueMove(int x, int y) {
    // A window that comes up under the pointer reports the same place twice
    // (our move on show and the window system's enter event).
    if (lastMove_ && lastMove_->first == x && lastMove_->second == y) return;
    lastMove_ = std::make_pair(x, y);
    queued_.push_back(InputEvent{InputKind::MouseMove, x, y});
}

bool InputQueue::mustClose() const {
    return endSignalCaught() || hostGone_ || (hosted() && x11::foreignWindowGone());
}

void InputQueue::translate(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        queued_.push_back(InputEvent{InputKind::Close, 0, 0});
        break;
    case SDL_SYSWMEVENT:
        if (event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
            const XEvent& x = event.syswm.msg->msg.x11.event;
            if (x.type == DestroyNotify && x.xdestroywindow.window == hostWindow_) hostGone_ = true;
        }
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            queued_.push_back(InputEvent{InputKind::Close, 0, 0});
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (hostGone_) break;
            if (frame_.refresh())
                queued_.push_back(InputEvent{InputKind::Resized, frame_.size().width, frame_.size().height});
            else if (shown_)
                frame_.presentAll(true);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The frame is kept whole here, so what the window system lost is
            // repainted without bothering the runtime.
            if (shown_ && !hostGone_) frame_.presentAll(true);
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEMOTION:
        if (!hosted()) queueMove(event.motion.x, event.motion.y);
        break;
    case SDL_KEYDOWN:
        if (!hosted()) queued_.push_back(InputEvent{InputKind::KeyDown, 0, 0});
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (!hosted()) queued_.push_back(InputEvent{InputKind::ButtonDown, event.button.x, event.button.y});
        break;
    default:
        break;
    }
}

std::optional<InputEvent> InputQueue::wait(std::optional<std::chrono::milliseconds> timeout) {
    const auto deadline = deadlineAfter(timeout);
    for (;;) {
        if (mustClose()) {
            clearEndSignal();
            queued_.clear();
            return InputEvent{InputKind::Close, 0, 0};
        }
        if (!queued_.empty()) {
            InputEvent next = queued_.front();
            queued_.pop_front();
            return next;
        }
        // SDL's pump reads the connection several times over; one read
        // tells whether there is anything for it. Now and then it runs
        // anyway, for SDL's own deferred work.
        const Clock::time_point now = Clock::now();
        if (!xDisplay_ || now - lastPump_ >= kPumpAtLeastEvery || XEventsQueued(xDisplay_, QueuedAfterReading) > 0) {
            SDL_PumpEvents();
            lastPump_ = now;
        }
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) translate(event);
        if (!queued_.empty() || mustClose()) continue;

        const std::optional<int> waitMs = pollTimeout(deadline);
        if (!waitMs) return std::nullopt;
        if (xDisplay_) {
            XFlush(xDisplay_);
            if (XEventsQueued(xDisplay_, QueuedAlready) > 0) continue;
            if (!sleepOnConnection(ConnectionNumber(xDisplay_), *waitMs)) return std::nullopt;
        } else {
            // Other video drivers: SDL's own wait; a signal interrupts it.
            SDL_WaitEventTimeout(nullptr, *waitMs);
        }
    }
}

}  // namespace sszek::platform::sdl
