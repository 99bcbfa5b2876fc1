// Measures sszek on the X server named by $DISPLAY, from outside, as a user
// would see it:
//   - time to the first frame: from just before exec until the screen's
//     centre and two opposite corners show the surface's dark blue;
//   - CPU while nothing happens: the program's user+system time over the
//     quiet stretch that follows the first frame, ending well before the
//     first scene (its timer fires 5 s after start). The stretch is repeated
//     over several starts so that together they cover about a minute;
//   - peak memory: the largest resident set (VmHWM) any of the runs reached,
//     beside the steady one (VmRSS at the end of the quiet stretch).
// The program is left unchanged: no hooks, no extra output.
//
// With --busy-desktop the root first shows pseudo-random pixels, a desktop
// whose outline has no black page to give back (the worst case for memory).
//
//   bench_idle [--runs N] [--quiet-ms MS] [--busy-desktop] [SSZEK]
#include "root_colour.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using sszek::bench::DisplayCloser;

bool coveredInDarkBlue(Display* d, int w, int h) { return sszek::bench::screenShows(d, w, h, 0x000040); }

// utime + stime in clock ticks, from /proc/PID/stat (fields 14 and 15).
long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stol(f);
        if (i == 15) stime = std::stol(f);
    }
    return utime + stime;
}

// A "VmHWM:" or "VmRSS:" figure of /proc/PID/status, in kB.
long statusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    return -1;
}

// Makes pseudo-random pixels the root window's background.
void paintBusyDesktop(Display* d, int w, int h) {
    const int screen = DefaultScreen(d);
    Pixmap pixmap = XCreatePixmap(d, DefaultRootWindow(d), static_cast<unsigned>(w), static_cast<unsigned>(h),
                                  static_cast<unsigned>(DefaultDepth(d, screen)));
    GC gc = XCreateGC(d, pixmap, 0, nullptr);
    std::uint32_t state = 12345;
    const int rows = 64;
    std::vector<std::uint32_t> band(static_cast<std::size_t>(w) * rows);
    for (int y = 0; y < h; y += rows) {
        for (auto& p : band) {
            state = state * 1664525u + 1013904223u;
            p = state >> 8;
        }
        XImage* image = XCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)),
                                     ZPixmap, 0, reinterpret_cast<char*>(band.data()), static_cast<unsigned>(w),
                                     static_cast<unsigned>(std::min(rows, h - y)), 32, 0);
        XPutImage(d, pixmap, gc, image, 0, 0, 0, y, static_cast<unsigned>(w),
                  static_cast<unsigned>(std::min(rows, h - y)));
        image->data = nullptr;  // ours
        XDestroyImage(image);
    }
    XSetWindowBackgroundPixmap(d, DefaultRootWindow(d), pixmap);
    XClearWindow(d, DefaultRootWindow(d));
    XFreeGC(d, gc);
    XFreePixmap(d, pixmap);
    XSync(d, False);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 13;
    int quietMs = 4500;
    bool busyDesktop = false;
    std::string sszek = SSZEK_BIN_DIR "/sszek";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--quiet-ms") && i + 1 < argc)
            quietMs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--busy-desktop"))
            busyDesktop = true;
        else
            sszek = argv[i];
    }
    std::unique_ptr<Display, DisplayCloser> d(XOpenDisplay(nullptr));
    if (!d) {
        std::fprintf(stderr, "bench_idle: cannot open the X display; run it through bench/idle_run.sh\n");
        return 1;
    }
    const int w = DisplayWidth(d.get(), DefaultScreen(d.get()));
    const int h = DisplayHeight(d.get(), DefaultScreen(d.get()));
    if (busyDesktop) paintBusyDesktop(d.get(), w, h);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);

    std::vector<double> firstFrameMs;
    long quietTicks = 0, peakKb = 0, maxRssKb = 0, steadyKb = 0;
    double quietSeconds = 0;
    for (int run = 0; run < runs; ++run) {
        if (coveredInDarkBlue(d.get(), w, h)) {
            std::fprintf(stderr, "bench_idle: the screen is already dark blue; is another sszek running?\n");
            return 1;
        }
        char* args[] = {sszek.data(), nullptr};
        pid_t pid = -1;
        const auto t0 = Clock::now();
        if (posix_spawn(&pid, sszek.c_str(), nullptr, nullptr, args, environ) != 0) {
            std::fprintf(stderr, "bench_idle: cannot start %s; build the sszek target\n", sszek.c_str());
            return 1;
        }
        while (!coveredInDarkBlue(d.get(), w, h)) {
            if (Clock::now() - t0 > std::chrono::seconds(10)) {
                std::fprintf(stderr, "bench_idle: sszek showed no frame within 10 s\n");
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                return 1;
            }
        }
        const auto t1 = Clock::now();
        firstFrameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());

        const long before = cpuTicks(pid);
        const auto q0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
        const long after = cpuTicks(pid);
        quietSeconds += std::chrono::duration<double>(Clock::now() - q0).count();
        quietTicks += after - before;
        peakKb = std::max(peakKb, statusKb(pid, "VmHWM:"));
        steadyKb = std::max(steadyKb, statusKb(pid, "VmRSS:"));
        if (!coveredInDarkBlue(d.get(), w, h) || std::chrono::duration<double>(Clock::now() - t0).count() >= 5.0)
            std::fprintf(stderr, "bench_idle: warning: run %d reached the first scene; shorten --quiet-ms\n", run);

        kill(pid, SIGTERM);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        maxRssKb = std::max(maxRssKb, usage.ru_maxrss);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::fprintf(stderr, "bench_idle: warning: run %d did not exit 0 on SIGTERM\n", run);
        // Let the server repaint the bare root before the next start.
        while (coveredInDarkBlue(d.get(), w, h)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::vector<double> sorted = firstFrameMs;
    std::sort(sorted.begin(), sorted.end());
    std::printf("screen %dx%d, %d runs\n", w, h, runs);
    std::printf("first frame: min %.1f ms, median %.1f ms, max %.1f ms\n", sorted.front(), sorted[sorted.size() / 2],
                sorted.back());
    std::printf("first frame, run by run:");
    for (double ms : firstFrameMs) std::printf(" %.0f", ms);
    std::printf(" ms\n");
    const double cpuSeconds = static_cast<double>(quietTicks) / ticksPerSecond;
    std::printf("quiet CPU: %.3f s over %.1f s = %.3f %% of one core (resolution %.3f %%)\n", cpuSeconds, quietSeconds,
                100.0 * cpuSeconds / quietSeconds, 100.0 / ticksPerSecond / quietSeconds);
    std::printf("peak memory: VmHWM %ld kB, ru_maxrss %ld kB; steady VmRSS %ld kB (peak %+.1f %%)\n", peakKb, maxRssKb,
                steadyKb, steadyKb > 0 ? 100.0 * (peakKb - steadyKb) / steadyKb : 0.0);
    return 0;
}
