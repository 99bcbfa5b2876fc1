// One loop for several shows on one clock: each monitor's runtime keeps its
// own timers, controls and input, and this loop sleeps until the earliest of
// their timers or the next input, as a single runtime's loop does. An End in
// any show ends them all.
#pragma once

#include "runtime/runtime.h"

#include <functional>
#include <optional>
#include <vector>

namespace sszek::runtime {

class EventLoop {
public:
    // `wait` blocks until input arrives or the timeout passes (nullopt:
    // forever) and hands the input to the shows' own queues.
    using Wait = std::function<void(std::optional<std::chrono::milliseconds> timeout)>;
    EventLoop(Clock& clock, Wait wait) : clock_(clock), wait_(std::move(wait)) {}

    void setShows(std::vector<Runtime*> shows) { shows_ = std::move(shows); }
    const std::vector<Runtime*>& shows() const { return shows_; }

    // Between rounds, outside every handler (the monitors changed, say);
    // it may call setShows.
    std::function<void()> betweenRounds;

    // Presents what changed on every show, as a round does.
    void presentAll();
    // Runs until a show ends the program; returns its status.
    int run();
    // Virtual clock only: until the virtual time `t`; false once ended.
    bool runUntil(Millis t);
    bool ended() const { return ended_; }
    int exitStatus() const { return exitStatus_; }

private:
    void round(bool takeInput);
    std::optional<Millis> nextDue() const;

    Clock& clock_;
    Wait wait_;
    std::vector<Runtime*> shows_;
    bool ended_ = false;
    int exitStatus_ = 0;
};

}  // namespace sszek::runtime
