// Time from exec to the first frame of several programs, each on an X server
// of its own, started in turn so that they share the machine's load alike:
// from just before exec until the screen's centre and two opposite corners
// show the program's first colour. The programs are left unchanged.
//
//   bench_first_frame [--runs N] [--settle-ms MS]
//       NAME DISPLAY RRGGBB PROGRAM [ARGS...] ";" [NAME DISPLAY RRGGBB PROGRAM ... ";"]...
//
// Each run of a program: start it, poll the three pixels (a fifth of a
// millisecond apart, so the polling barely takes the server from the
// program), note the time, let it settle, end it with SIGTERM, clear the root
// and wait until the server shows some other colour again.
#include "root_colour.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using sszek::bench::DisplayCloser;

struct Program {
    std::string name;
    std::string display;
    unsigned long colour = 0;
    std::vector<std::string> argv;
    std::unique_ptr<Display, DisplayCloser> connection;
    int width = 0, height = 0;
    std::vector<double> ms;
};

bool shows(Program& p) { return sszek::bench::screenShows(p.connection.get(), p.width, p.height, p.colour); }

std::vector<char*> argvOf(Program& p) {
    std::vector<char*> v;
    for (std::string& a : p.argv) v.push_back(a.data());
    v.push_back(nullptr);
    return v;
}

// Environment with DISPLAY replaced.
std::vector<std::string> environmentFor(const Program& p) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    env.push_back("DISPLAY=" + p.display);
    return env;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One start of `p`; false when it showed nothing within 10 s.
bool timeOne(Program& p, int settleMs) {
    // A program drawing on the root itself leaves its pixels there, and may
    // have made its colour the root's background.
    Display* d = p.connection.get();
    XClearWindow(d, DefaultRootWindow(d));
    XSync(d, False);
    if (shows(p)) {
        XSetWindowBackground(d, DefaultRootWindow(d), p.colour ^ 0xFFFFFFul);
        XClearWindow(d, DefaultRootWindow(d));
        XSync(d, False);
    }
    while (shows(p)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<std::string> envStrings = environmentFor(p);
    std::vector<char*> env;
    for (std::string& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<char*> args = argvOf(p);
    pid_t pid = -1;
    const auto t0 = Clock::now();
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0) {
        std::fprintf(stderr, "bench_first_frame: cannot start %s\n", args[0]);
        return false;
    }
    bool seen = false;
    while (!(seen = shows(p)) && Clock::now() - t0 < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto t1 = Clock::now();
    if (seen) p.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!seen) std::fprintf(stderr, "bench_first_frame: %s showed no frame within 10 s\n", p.name.c_str());
    return seen;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15, settleMs = 300;
    std::vector<Program> programs;
    for (int i = 1; i < argc;) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::atoi(argv[i + 1]);
            i += 2;
        } else if (!std::strcmp(argv[i], "--settle-ms") && i + 1 < argc) {
            settleMs = std::atoi(argv[i + 1]);
            i += 2;
        } else if (i + 3 < argc) {
            Program p;
            p.name = argv[i];
            p.display = argv[i + 1];
            p.colour = std::strtoul(argv[i + 2], nullptr, 16);
            for (i += 3; i < argc && std::strcmp(argv[i], ";") != 0; ++i) p.argv.emplace_back(argv[i]);
            ++i;
            programs.push_back(std::move(p));
        } else {
            std::fprintf(stderr,
                         "bench_first_frame: see the comment at the top of bench/first_frame.cpp for "
                         "the arguments; run it through bench/first_frame.sh\n");
            return 2;
        }
    }
    for (Program& p : programs) {
        p.connection.reset(XOpenDisplay(p.display.c_str()));
        if (!p.connection) {
            std::fprintf(stderr, "bench_first_frame: cannot open the X display %s\n", p.display.c_str());
            return 1;
        }
        p.width = DisplayWidth(p.connection.get(), DefaultScreen(p.connection.get()));
        p.height = DisplayHeight(p.connection.get(), DefaultScreen(p.connection.get()));
    }
    for (int run = 0; run < runs; ++run)
        for (Program& p : programs)
            if (!timeOne(p, settleMs)) return 1;

    for (Program& p : programs) {
        std::vector<double> sorted = p.ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-12s %dx%d  median %6.1f ms  min %6.1f  max %6.1f  runs:", p.name.c_str(), p.width, p.height,
                    median(p.ms), sorted.front(), sorted.back());
        for (double ms : p.ms) std::printf(" %.0f", ms);
        std::printf("\n");
    }
    if (programs.size() > 1) {
        const double reference = median(programs.back().ms);
        for (std::size_t i = 0; i + 1 < programs.size(); ++i)
            std::printf("%s / %s: %.2f\n", programs[i].name.c_str(), programs.back().name.c_str(),
                        median(programs[i].ms) / reference);
    }
    return 0;
}
