// What a storm of resizes of a host's window costs sszek, measured from
// outside on the X server named by $DISPLAY: sszek draws into a window of
// ours; once the window shows the surface, the window is resized COUNT
// times, spread evenly over SPREAD_MS, in one stream of requests, ending at
// its first size. Reported: sszek's user+system time from the storm's start
// until it has been idle for a second, how long it stayed busy, and, for
// scale, the same for one lone resize to 1000x750 before it (one rebuild).
//
//   bench_host_resize_storm [--count N] [--spread-ms MS] [SSZEK]
//     (defaults: 3000 resizes over 1000 ms, the sszek beside this program)
#include "root_colour.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using sszek::bench::DisplayCloser;

constexpr int kWidth = 640, kHeight = 480;

// utime + stime in seconds, from /proc/PID/stat (fields 14 and 15).
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    const char* p = text.c_str() + close + 2;
    long ticks = 0;
    for (int field = 3; field <= 15 && *p; ++field) {
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        if (field >= 14) ticks += value;
        p = *end ? end + 1 : end;
    }
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Cost {
    double cpu = 0;
    double busyFor = 0;
};

// Resizes `window` `count` times over `spread`, then to `last`; then waits
// until `pid` has used no more than a tick's CPU for a second.
Cost storm(Display* d, Window window, pid_t pid, int count, std::chrono::milliseconds spread,
           std::pair<int, int> last) {
    const double before = cpuSeconds(pid);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        XResizeWindow(d, window, 200 + (i * 37) % 800, 150 + (i * 53) % 600);
        XFlush(d);
        if (spread.count() > 0) std::this_thread::sleep_until(start + spread * (i + 1) / count);
    }
    XResizeWindow(d, window, last.first, last.second);
    XSync(d, False);
    double used = cpuSeconds(pid), busyUntil = secondsSince(start);
    auto quietSince = Clock::now();
    while (Clock::now() - quietSince < 1s && secondsSince(start) < 120) {
        std::this_thread::sleep_for(100ms);
        const double now = cpuSeconds(pid);
        if (now - used > 0.011) {
            busyUntil = secondsSince(start);
            quietSince = Clock::now();
        }
        used = now;
    }
    return Cost{used - before, busyUntil};
}

}  // namespace

int main(int argc, char** argv) {
    int count = 3000;
    int spreadMs = 1000;
    std::string sszek = std::string(SSZEK_BIN_DIR) + "/sszek";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--spread-ms") && i + 1 < argc)
            spreadMs = std::atoi(argv[++i]);
        else
            sszek = argv[i];
    }
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr,
                     "bench_host_resize_storm: cannot open the display; run it through "
                     "bench/host_resize_storm.sh, which starts Xvfb\n");
        return 1;
    }
    Display* d = display.get();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0x00FF00;
    const Window window = XCreateWindow(d, DefaultRootWindow(d), 0, 0, kWidth, kHeight, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, window);
    XSync(d, False);

    const std::string id = std::to_string(window);
    std::vector<std::string> args = {sszek, "--window-id", id, "--scene", "1", "--seed", "1"};
    std::vector<char*> argvOut;
    for (auto& s : args) argvOut.push_back(s.data());
    argvOut.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, sszek.c_str(), nullptr, nullptr, argvOut.data(), environ) != 0) {
        std::fprintf(stderr, "bench_host_resize_storm: cannot start %s; build it first\n", sszek.c_str());
        return 1;
    }
    // The surface's dark blue in the window's corners: sszek is up.
    const auto until = Clock::now() + 30s;
    while (!sszek::bench::screenShows(d, kWidth, kHeight, 0x000040) && Clock::now() < until)
        std::this_thread::sleep_for(20ms);

    const Cost lone = storm(d, window, pid, 0, 0ms, {1000, 750});
    const Cost burst = storm(d, window, pid, count, std::chrono::milliseconds(spreadMs), {kWidth, kHeight});
    std::printf("one lone resize: %.2f s CPU, busy %.2f s\n", lone.cpu, lone.busyFor);
    std::printf("%d resizes over %d ms: %.2f s CPU, busy %.2f s from the storm's start\n", count, spreadMs, burst.cpu,
                burst.busyFor);

    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::printf("sszek ended with status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
