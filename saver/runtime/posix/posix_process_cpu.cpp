/*
 * Reads the processor time the whole process has used, in seconds; 0 if that fails.
 */
#include "runtime/frame_rate_overlay.h"

#include <ctime>

namespace sszek::runtime {

double processCpuSeconds() {
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace sszek::runtime
