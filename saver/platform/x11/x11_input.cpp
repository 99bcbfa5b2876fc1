#include "platform/x11/x11_input.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "platform/end_signals.h"
#include "platform/input_wait.h"
#include "platform/x11/x11_errors.h"

namespace sszek::platform::x11 {

InputQueue::InputQueue(Display* display, WindowFrame& frame, unsigned long window, bool hosted,
                       unsigned long closeRequest, MonitorWatch* monitors)
    : display_(display), frame_(frame), window_(window), hosted_(hosted), closeRequest_(closeRequest),
      monitors_(monitors), windowSize_(frame.size()) {}

void InputQueue::queueMove(int x, int y) {
    // A window that comes up under the pointer reports the same place twice
    // (our move on show and the server's enter event).
    if (lastMove_ && lastMove_->first == x && lastMove_->second == y) return;
    lastMove_ = std::make_pair(x, y);
    queued_.push_back(InputEvent{InputKind::MouseMove, x, y});
}

bool InputQueue::mustClose() const { return endSignalCaught() || windowGone_ || (hosted_ && foreignWindowGone()); }

void InputQueue::resized(int width, int height) {
    if (windowGone_ || PixelSize{width, height} == windowSize_) return;
    windowSize_ = PixelSize{width, height};
    if (frame_.refresh(windowSize_))
        queued_.push_back(InputEvent{InputKind::Resized, frame_.size().width, frame_.size().height});
    else if (shown_ && frame_.composed())
        frame_.presentAll(true);
}

void InputQueue::followScreenChange() {
    if (windowGone_ || !monitors_->reread()) return;
    const PixelSize root = monitors_->rootSize();
    if (root == windowSize_) {
        // Only the monitors changed: the frame stays, the show is placed again.
        queued_.push_back(InputEvent{InputKind::Resized, frame_.size().width, frame_.size().height});
        return;
    }
    // The window covers the new screen; its ConfigureNotify brings the new
    // frame and the one Resized, monitors and all.
    XMoveResizeWindow(display_, window_, 0, 0, static_cast<unsigned>(std::max(1, root.width)),
                      static_cast<unsigned>(std::max(1, root.height)));
    XFlush(display_);
}

void InputQueue::translate(const XEvent& event) {
    if (monitors_ && monitors_->note(event)) return;
    switch (event.type) {
    case ClientMessage:
        if (!hosted_ && static_cast<unsigned long>(event.xclient.data.l[0]) == closeRequest_)
            queued_.push_back(InputEvent{InputKind::Close, 0, 0});
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == window_) windowGone_ = true;
        break;
    case ConfigureNotify:
        if (event.xconfigure.window == window_) resized(event.xconfigure.width, event.xconfigure.height);
        break;
    case Expose:
        // The frame is kept whole here, so what the server lost is repainted
        // without bothering the runtime.
        if (event.xexpose.window == window_ && shown_ && !windowGone_ && frame_.composed() &&
            !frame_.sentWholeAfter(event.xexpose.serial))
            frame_.repaint(PixelRect{event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
        break;
    case MotionNotify:
        if (!hosted_) {
            const auto [x, y] = frame_.fromWindow(event.xmotion.x, event.xmotion.y);
            queueMove(x, y);
        }
        break;
    case EnterNotify:
        // The pointer now over the window: where it is counts as a move.
        if (!hosted_ && event.xcrossing.mode == NotifyNormal) {
            const auto [x, y] = frame_.fromWindow(event.xcrossing.x, event.xcrossing.y);
            queueMove(x, y);
        }
        break;
    case KeyPress:
        if (!hosted_) queued_.push_back(InputEvent{InputKind::KeyDown, 0, 0});
        break;
    case ButtonPress:
        // Buttons 4 to 7 are the wheel's turns, not presses.
        if (!hosted_ && (event.xbutton.button < 4 || event.xbutton.button > 7)) {
            const auto [x, y] = frame_.fromWindow(event.xbutton.x, event.xbutton.y);
            queued_.push_back(InputEvent{InputKind::ButtonDown, x, y});
        }
        break;
    default:
        // Among them the shared image's completion events: reading them is
        // all that was needed.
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
        if (monitors_ && monitors_->due()) followScreenChange();
        if (!queued_.empty()) {
            InputEvent next = queued_.front();
            queued_.pop_front();
            return next;
        }
        // One read of the connection, then whatever it brought.
        XEvent event;
        bool any = false;
        for (int n = XEventsQueued(display_, QueuedAfterFlush); n > 0; n = XEventsQueued(display_, QueuedAlready)) {
            XNextEvent(display_, &event);
            translate(event);
            any = true;
        }
        if (any) continue;

        // A change of the screen waiting to be read wakes the wait too.
        std::optional<WaitClock::time_point> wake = deadline;
        if (const auto at = monitors_ ? monitors_->dueAt() : std::nullopt; at && (!wake || *at < *wake)) wake = at;
        const std::optional<int> waitMs = pollTimeout(wake);
        if (waitMs && sleepOnConnection(ConnectionNumber(display_), *waitMs)) continue;
        if (monitors_ && monitors_->due()) continue;
        return std::nullopt;
    }
}

}  // namespace sszek::platform::x11
