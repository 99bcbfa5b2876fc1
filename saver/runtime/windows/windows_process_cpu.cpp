/*
 * Adds the kernel and user time used by all threads of this process: 25,000,000 ticks make 2.5
 * seconds. A failed query gives 0.
 */
#include "runtime/frame_rate_overlay.h"

#include <windows.h>

namespace sszek::runtime {

double processCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto ticks = [](const FILETIME& f) {
        return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;  // 100 ns ticks
}

}  // namespace sszek::runtime
