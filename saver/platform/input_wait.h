// The sleep of a platform's input wait: in the window system's connection and
// the end-signal pipe together, until one has something or the time is up.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/end_signals.h"

namespace sszek::platform {

using WaitClock = std::chrono::steady_clock;

// When a wait of `timeout` (nullopt: no limit) started now ends.
inline std::optional<WaitClock::time_point> deadlineAfter(std::optional<std::chrono::milliseconds> timeout) {
    if (!timeout) return std::nullopt;
    return WaitClock::now() + *timeout;
}

// poll()'s timeout until `deadline`: -1 without one, nullopt once it has passed.
inline std::optional<int> pollTimeout(std::optional<WaitClock::time_point> deadline) {
    if (!deadline) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - WaitClock::now());
    if (left.count() <= 0) return std::nullopt;
    return static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// Sleeps until `connection` is readable or an end signal comes, at most
// `timeoutMs` (-1: no limit). False when the time ran out, or the wait
// failed, with neither.
inline bool sleepOnConnection(int connection, int timeoutMs) {
    pollfd fds[2] = {{connection, POLLIN, 0}, {endSignalFd(), POLLIN, 0}};
    const int ready = ::poll(fds, endSignalFd() >= 0 ? 2 : 1, timeoutMs);
    return ready > 0 || (ready < 0 && errno == EINTR);
}

}  // namespace sszek::platform
