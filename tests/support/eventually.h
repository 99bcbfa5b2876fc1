// Test support: waiting for something that another process makes true.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace sszek::test {

// Polls `check` until it holds or `limit` passes; whether it held (looked at
// once more at the end, so a slow machine's last chance counts).
inline bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return check();
}

}  // namespace sszek::test
