/*
 * Runs the shows in shared rounds: a round takes input, does due work and then presents, and the
 * loop moves on to the earliest time nextDue finds. A virtual clock jumps to that time; otherwise
 * wait_ sleeps until then. A ProgramEnd thrown in a round stops either loop and sets ended_, after
 * which runUntil returns at once.
 */
#include "runtime/event_loop.h"

#include <algorithm>

namespace sszek::runtime {

void EventLoop::round(bool takeInput) {
    // Must come before the walk over shows_, as setShows replaces that vector.
    if (betweenRounds) betweenRounds();
    for (Runtime* rt : shows_) {
        if (takeInput) rt->takeInput();
        rt->runDueWork();
    }
    presentAll();
}

void EventLoop::presentAll() {
    for (Runtime* rt : shows_) rt->present();
}

std::optional<Millis> EventLoop::nextDue() const {
    std::optional<Millis> next;
    for (const Runtime* rt : shows_)
        if (auto due = rt->nextDue(); due && (!next || *due < *next)) next = due;
    return next;
}

int EventLoop::run() {
    try {
        for (;;) {
            round(true);
            const auto next = nextDue();
            if (clock_.isVirtual()) {
                for (Runtime* rt : shows_) rt->takeInput();
                if (!next) return exitStatus_;  // nothing will ever happen again
                clock_.advanceTo(*next);
                continue;
            }
            std::optional<std::chrono::milliseconds> timeout;
            // An overdue timer gives a wait of 0, not a negative one.
            if (next) timeout = std::chrono::milliseconds(std::max<Millis>(0, *next - clock_.now()));
            wait_(timeout);
        }
    } catch (const ProgramEnd& e) {
        ended_ = true;
        exitStatus_ = e.status;
    }
    return exitStatus_;
}

bool EventLoop::runUntil(Millis t) {
    if (ended_) return false;
    try {
        for (;;) {
            round(true);
            const auto next = nextDue();
            // Work due exactly at t still runs in this loop; the closing round skips input, which
            // was just taken.
            if (!next || *next > t) {
                clock_.advanceTo(t);
                for (Runtime* rt : shows_) rt->takeInput();
                round(false);
                return true;
            }
            clock_.advanceTo(*next);
        }
    } catch (const ProgramEnd& e) {
        ended_ = true;
        exitStatus_ = e.status;
    }
    return false;
}

}  // namespace sszek::runtime
