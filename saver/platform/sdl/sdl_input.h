// Input: SDL's events turned into the runtime's, and the wait that sleeps in
// the window system and the end-signal pipe together until one of them has
// something.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <utility>

#include "platform/platform.h"
#include "platform/sdl/sdl_frame.h"

typedef struct _XDisplay Display;

namespace sszek::platform::sdl {

class InputQueue {
public:
    // `hostWindow`: the foreign window we draw into (0: our own window);
    // under a host, input is the host's and only its window's changes count.
    InputQueue(WindowFrame& frame, Display* xDisplay, unsigned long hostWindow);

    void setShown(bool shown) { shown_ = shown; }
    bool shown() const { return shown_; }

    // The pointer's place, reported only when it differs from the last one.
    void queueMove(int x, int y);

    std::optional<InputEvent> wait(std::optional<std::chrono::milliseconds> timeout);

private:
    bool hosted() const { return hostWindow_ != 0; }
    bool mustClose() const;
    void translate(const SDL_Event& event);

    WindowFrame& frame_;
    Display* xDisplay_;
    unsigned long hostWindow_;
    bool shown_ = false;
    bool hostGone_ = false;
    std::deque<InputEvent> queued_;
    std::optional<std::pair<int, int>> lastMove_;
    std::chrono::steady_clock::time_point lastPump_{};
    static constexpr std::chrono::milliseconds kPumpAtLeastEvery{250};
};

}  // namespace sszek::platform::sdl
