#include "platform/x11/x11_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/end_signals.h"
#include "platform/input_wait.h"
#include "platform/x11/x11_errors.h"

namespace sszek::platform::x11 {
namespace {

// A host resizes its window in bursts (a dialog dragged by its corner, a
// storm of requests): only the last size of one is built, once no other
// came for a while, and while one goes on, now and then.
constexpr auto kBurstPause = std::chrono::milliseconds(50);
constexpr auto kLongestBurst = std::chrono::milliseconds(250);

// The key as a dialog tells keys apart: by what the key's first symbol
// is, whatever the modifiers (Shift+Return still answers the box).
Key keyOf(const XKeyEvent& event) {
    XKeyEvent plain = event;
    switch (XLookupKeysym(&plain, 0)) {
    case XK_Return:
    case XK_KP_Enter: return Key::Enter;
    case XK_Escape: return Key::Escape;
    case XK_space: return Key::Space;
    default: return Key::Other;
    }
}

}  // namespace

InputQueue::InputQueue(Display* display, WindowFrame& frame, unsigned long window, bool hosted,
                       unsigned long closeRequest, MonitorWatch* monitors)
    : display_(display),
      frame_(frame),
      window_(window),
      hosted_(hosted),
      closeRequest_(closeRequest),
      monitors_(monitors),
      windowSize_(frame.size()) {}

void InputQueue::queueMove(int x, int y) {
    // A window that comes up under the pointer reports the same place twice
    // (our move on show and the server's enter event).
    if (lastMove_ && lastMove_->first == x && lastMove_->second == y) return;
    lastMove_ = std::make_pair(x, y);
    queued_.push_back(InputEvent{InputKind::MouseMove, x, y});
}

bool InputQueue::mustClose() const {
    return endSignalCaught() || windowGone_ || frame_.windowGone() || (hosted_ && foreignWindowGone());
}

void InputQueue::resized(PixelSize size) {
    if (windowGone_ || size == windowSize_) return;
    windowSize_ = size;
    if (frame_.refresh(windowSize_)) {
        // The runtime asks for the size when it gets to it: one notice is enough.
        if (!resizeQueued())
            queued_.push_back(InputEvent{InputKind::Resized, frame_.size().width, frame_.size().height});
    } else if (shown_ && frame_.composed()) {
        frame_.presentAll(true);
    }
}

bool InputQueue::resizeQueued() const {
    return std::any_of(queued_.begin(), queued_.end(),
                       [](const InputEvent& e) { return e.kind == InputKind::Resized; });
}

void InputQueue::sizeSeen(PixelSize size) {
    const auto now = WaitClock::now();
    if (!newSize_) burstStart_ = now;
    newSize_ = size;
    followAt_ = std::min(now + kBurstPause, burstStart_ + kLongestBurst);
}

void InputQueue::followScreenChange() {
    if (windowGone_ || !monitors_->reread()) return;
    const PixelSize root = monitors_->rootSize();
    // A resize on its way to the screen's size brings the one Resized,
    // monitors and all.
    if (newSize_ && *newSize_ == root) return;
    if (!newSize_ && root == windowSize_) {
        // Only the monitors changed: the frame stays, the show is placed again.
        if (!resizeQueued())
            queued_.push_back(InputEvent{InputKind::Resized, frame_.size().width, frame_.size().height});
        return;
    }
    // The window covers the new screen; its ConfigureNotify brings the new
    // frame and the one Resized.
    XMoveResizeWindow(display_, window_, 0, 0, static_cast<unsigned>(std::max(1, root.width)),
                      static_cast<unsigned>(std::max(1, root.height)));
    XFlush(display_);
}

void InputQueue::settle() {
    if (monitors_ && monitors_->due()) followScreenChange();
    if (newSize_) {
        if (WaitClock::now() < followAt_) return;
        resized(*newSize_);
        newSize_.reset();
    }
    // The frame is kept whole here, so what the server lost is repainted
    // without bothering the runtime. Until a burst of resizes is followed
    // it waits: the runtime paints the new size all anyway.
    if (shown_ && !windowGone_ && frame_.composed() && !resizeQueued())
        for (const Exposed& e : exposed_)
            if (!frame_.sentWholeAfter(e.serial)) frame_.repaint(e.area);
    exposed_.clear();
}

void InputQueue::takeFocus() {
    takeFocus_ = false;
    // A window manager gives the focus to the windows it maps; without one
    // the keys go wherever the pointer is, and the box would not hear them.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus != PointerRoot && focus != None) return;
    // The window may be gone again already: then there is nothing to focus.
    ErrorTrap trap(display_);
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    trap.failed();
}

void InputQueue::translate(const XEvent& event) {
    if (monitors_ && monitors_->note(event)) return;
    switch (event.type) {
    case ClientMessage:
        if (!hosted_ && static_cast<unsigned long>(event.xclient.data.l[0]) == closeRequest_)
            queued_.push_back(InputEvent{InputKind::Close, 0, 0});
        break;
    case MapNotify:
        if (event.xmap.window == window_ && takeFocus_) takeFocus();
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == window_) windowGone_ = true;
        break;
    case ConfigureNotify:
        if (event.xconfigure.window == window_) sizeSeen(PixelSize{event.xconfigure.width, event.xconfigure.height});
        break;
    case Expose:
        if (event.xexpose.window == window_)
            exposed_.push_back(
                Exposed{PixelRect{event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height},
                        event.xexpose.serial});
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
        if (!hosted_) queued_.push_back(InputEvent{InputKind::KeyDown, 0, 0, keyOf(event.xkey)});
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

void InputQueue::readEvents() {
    // Sends what is buffered and reads the connection until it is empty; the marks say when that
    // was, before the events' own requests (a focus, a repaint) are queued.
    XEventsQueued(display_, QueuedAfterFlush);
    drainedAt_ = Marks{NextRequest(display_), LastKnownRequestProcessed(display_)};
    readable_ = false;
    takeQueued();
}

void InputQueue::takeQueued() {
    while (XEventsQueued(display_, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        translate(event);
    }
}

bool InputQueue::drainedSince() const {
    // Nothing written since, and nobody read a reply or event (a round trip
    // would leave events in the library's queue that poll() cannot see).
    if (readable_) return false;
    const auto now = std::make_pair(NextRequest(display_), LastKnownRequestProcessed(display_));
    return (drainedAt_ && drainedAt_->next == now.first && drainedAt_->processed == now.second) ||
           frame_.flushedAt() == now;
}

std::optional<InputEvent> InputQueue::wait(std::optional<std::chrono::milliseconds> timeout) {
    const auto deadline = deadlineAfter(timeout);
    for (;;) {
        if (mustClose()) {
            clearEndSignal();
            queued_.clear();
            return InputEvent{InputKind::Close, 0, 0};
        }
        settle();
        if (!queued_.empty()) {
            InputEvent next = queued_.front();
            queued_.pop_front();
            return next;
        }
        if (XEventsQueued(display_, QueuedAlready) > 0) {
            takeQueued();
            continue;
        }
        // One read per wake: none when the connection was found empty and
        // nothing was sent or read since, as between the ticks of a show.
        if (!drainedSince()) {
            readEvents();
            continue;
        }

        std::optional<int> waitMs = pollTimeout(deadline);
        if (!waitMs) return std::nullopt;
        // A burst of resizes, or of the screen's changes, is followed when
        // it has ended, also in a wait that would sleep on.
        std::optional<WaitClock::time_point> follow;
        if (newSize_) follow = followAt_;
        if (const auto at = monitors_ ? monitors_->dueAt() : std::nullopt; at && (!follow || *at < *follow))
            follow = at;
        if (follow) {
            const auto untilFollow = std::chrono::ceil<std::chrono::milliseconds>(*follow - WaitClock::now());
            const int followMs = static_cast<int>(std::max<long long>(0, untilFollow.count()));
            if (*waitMs < 0 || followMs < *waitMs) {
                if (sleepOnConnection(ConnectionNumber(display_), followMs)) readable_ = true;
                continue;
            }
        }
        // A timeout leaves the marks: the connection was empty all along.
        if (!sleepOnConnection(ConnectionNumber(display_), *waitMs)) return std::nullopt;
        readable_ = true;
    }
}

}  // namespace sszek::platform::x11
