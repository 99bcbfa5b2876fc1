// Test support: a private X server and the tools to drive it.
//
//   sszek::test::Xvfb server;               // starts "Xvfb -displayfd ..." on a free
//   ASSERT_TRUE(server.running()) << server.problem();   // display number
//   server.display();                       // ":N"; DISPLAY is set to it meanwhile
//   auto shot = server.screenshot();        // the root window, via ImageMagick
//   shot->pixel(10, 20);                    // 0x00RRGGBB
//   sszek::test::run({"xdotool", "key", "shift"});  // exit status of a command (process.h)
//
// While an Xvfb object lives, DISPLAY names it and WAYLAND_DISPLAY is unset,
// so that this process and every child it starts use it; the destructor ends
// the server and puts both variables back. Header-only; needs Xvfb (package
// xvfb) and, for screenshots, ImageMagick's `import` (package imagemagick).
#pragma once

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process.h"

namespace sszek::test {

// A picture of the screen, 0x00RRGGBB per pixel.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Whether every pixel of the rectangle has this colour.
    bool uniform(int x, int y, int w, int h, std::uint32_t colour) const {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (pixel(i, j) != colour) return false;
        return true;
    }
};

// Parses binary PPM (P6, maxval 255), as `import ... ppm:-` writes it.
inline std::optional<Screenshot> parsePpm(const std::string& data) {
    std::istringstream in(data);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    if (magic != "P6" || w <= 0 || h <= 0 || max != 255) return std::nullopt;
    in.get();
    size_t offset = static_cast<size_t>(in.tellg());
    if (data.size() < offset + static_cast<size_t>(w) * h * 3) return std::nullopt;
    Screenshot shot{w, h, std::vector<std::uint32_t>(static_cast<size_t>(w) * h)};
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + offset);
    for (size_t i = 0; i < shot.pixels.size(); ++i, p += 3)
        shot.pixels[i] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    return shot;
}

class Xvfb {
public:
    // `screen` is Xvfb's -screen 0 argument, WIDTHxHEIGHTxDEPTH.
    explicit Xvfb(const std::string& screen = "640x480x24", const std::vector<std::string>& extraArgs = {}) {
        if (!haveProgram("Xvfb")) {
            problem_ = "Xvfb is not installed (apt-get install xvfb)";
            return;
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            problem_ = "cannot make a pipe";
            return;
        }
        std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                         "-nolisten", "tcp",
                                         // Without it the server resets whenever its last
                                         // client leaves and refuses connections meanwhile.
                                         "-noreset",
                                         // Logs every client's connection with its pid.
                                         "-audit", "4"};
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        char logPattern[] = "/tmp/sszek-xvfb-XXXXXX";
        const int logFd = ::mkstemp(logPattern);
        if (logFd >= 0) {
            ::close(logFd);
            log_ = logPattern;
        }
        server_.emplace(argv, false, log_);
        ::close(fds[1]);
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            if (::poll(&pfd, 1, 200) > 0) {
                char c;
                ssize_t n = ::read(fds[0], &c, 1);
                if (n <= 0) break;
                if (c == '\n') break;
                number += c;
            }
        }
        ::close(fds[0]);
        if (number.empty()) {
            problem_ = "Xvfb did not start";
            server_.reset();
            return;
        }
        display_ = ":" + number;
        if (const char* d = std::getenv("DISPLAY")) savedDisplay_ = d;
        if (const char* w = std::getenv("WAYLAND_DISPLAY")) savedWayland_ = w;
        ::setenv("DISPLAY", display_.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() {
        if (server_) {
            server_->signal(SIGTERM);
            if (!server_->waitExit(std::chrono::seconds(5))) server_->signal(SIGKILL);
            server_->waitExit(std::chrono::seconds(5));
        }
        if (!log_.empty()) ::unlink(log_.c_str());
        if (display_.empty()) return;
        if (savedDisplay_)
            ::setenv("DISPLAY", savedDisplay_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
        if (savedWayland_) ::setenv("WAYLAND_DISPLAY", savedWayland_->c_str(), 1);
    }

    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    pid_t pid() const { return server_ ? server_->pid() : -1; }
    // Stops the server at once, as a crash or the session's end would.
    void kill() {
        if (server_) server_->signal(SIGKILL);
        if (server_) server_->waitExit(std::chrono::seconds(5));
    }

    // How many connections the process `pid` has opened to the server so far.
    int connectionsFrom(pid_t pid) const {
        std::ifstream in(log_);
        const std::string mark = " pid=" + std::to_string(pid) + " ";
        std::string line;
        int count = 0;
        while (std::getline(in, line))
            if (line.find(" connected from ") != std::string::npos && line.find(mark) != std::string::npos) ++count;
        return count;
    }
    const std::string& problem() const { return problem_; }

    // The root window as it is now; nullopt when `import` is missing or fails.
    std::optional<Screenshot> screenshot() const {
        if (!haveProgram("import")) return std::nullopt;
        return parsePpm(capture({"import", "-display", display_, "-window", "root", "-depth", "8", "ppm:-"}));
    }

private:
    std::optional<Process> server_;
    std::string display_;
    std::string log_;
    std::string problem_;
    std::optional<std::string> savedDisplay_;
    std::optional<std::string> savedWayland_;
};

}  // namespace sszek::test
