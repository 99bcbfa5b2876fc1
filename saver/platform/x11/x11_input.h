// Input: X events turned into the runtime's, and the wait that sleeps in the
// X connection and the end-signal pipe together until one of them has
// something.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "platform/input_wait.h"
#include "platform/platform.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_window_frame.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace sszek::platform::x11 {

class InputQueue {
public:
    // `window`: the window drawn into; `hosted`: it is a host's, whose input
    // is the host's business: only its changes and its end count.
    // `closeRequest`: WM_DELETE_WINDOW. `monitors`: the screen's, for a
    // window over the whole screen, which then follows the screen's size.
    InputQueue(Display* display, WindowFrame& frame, unsigned long window, bool hosted, unsigned long closeRequest,
               MonitorWatch* monitors = nullptr);

    void setShown(bool shown) { shown_ = shown; }
    bool shown() const { return shown_; }

    // Once the window shows, it takes the keyboard's focus where nobody
    // hands focus out (no window manager): a dialog answers its keys.
    void takeFocusWhenMapped() { takeFocus_ = true; }

    // The pointer's place, reported only when it differs from the last one.
    void queueMove(int x, int y);

    std::optional<InputEvent> wait(std::optional<std::chrono::milliseconds> timeout);

private:
    // An expose kept until the events read with it are through: a resize
    // among them paints the window whole.
    struct Exposed {
        PixelRect area;
        unsigned long serial;
    };

    // Where the connection stood when it was last found empty.
    struct Marks {
        unsigned long next;
        unsigned long processed;
    };

    bool mustClose() const;
    void readEvents();
    void takeQueued();
    bool drainedSince() const;
    void translate(const XEvent& event);
    void sizeSeen(PixelSize size);
    void settle();
    void resized(PixelSize size);
    bool resizeQueued() const;
    void followScreenChange();
    void takeFocus();

    Display* display_;
    WindowFrame& frame_;
    unsigned long window_;
    bool hosted_;
    unsigned long closeRequest_;
    MonitorWatch* monitors_;
    bool shown_ = false;
    bool takeFocus_ = false;
    bool windowGone_ = false;
    PixelSize windowSize_;
    std::optional<PixelSize> newSize_;  // the last size of a burst of resizes, not yet followed
    WaitClock::time_point burstStart_;
    WaitClock::time_point followAt_;
    std::vector<Exposed> exposed_;
    std::deque<InputEvent> queued_;
    std::optional<std::pair<int, int>> lastMove_;
    std::optional<Marks> drainedAt_;
    bool readable_ = false;  // a sleep ended with something to read
};

}  // namespace sszek::platform::x11
