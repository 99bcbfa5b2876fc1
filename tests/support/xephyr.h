// Test support: an X server with several monitors side by side, of the sizes
// asked for: a nested Xephyr with one Xinerama head per monitor, inside a
// private Xvfb big enough to hold its window. (Xvfb's own +xinerama puts
// every screen at 0,0, one over the other.)
//
//   sszek::test::Xephyr server;                // 1920x1080 beside 1280x1024
//   if (!server.running()) FAIL() << server.problem();
//   server.display();                          // ":N"; DISPLAY is set to it meanwhile
//   auto shot = server.screenshot();           // 3200x1080, the part below the
//                                              // smaller monitor black
//   sszek::test::Xephyr three({"800x600", "1024x768", "640x480"});
//
// The heads lie left to right from x 0, their tops at y 0: Xinerama reports
// them as they are given, and RandR reports one monitor, the first head
// (a server that joins several screens tells RandR of the first only).
// While it lives DISPLAY names the Xephyr; the Xvfb's is outerDisplay().
// Header-only; needs Xvfb (package xvfb) and Xephyr (xserver-xephyr).
#pragma once

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"
#include "xvfb.h"

namespace sszek::test {

class Xephyr {
public:
    explicit Xephyr(const std::vector<std::string>& heads = {"1920x1080", "1280x1024"}) {
        if (!haveProgram("Xephyr")) {
            problem_ = "Xephyr is not installed (apt-get install xserver-xephyr)";
            return;
        }
        int width = 0, height = 0;
        for (const std::string& head : heads) {
            int w = 0, h = 0;
            if (std::sscanf(head.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
                problem_ = "a head is WIDTHxHEIGHT, not '" + head + "'";
                return;
            }
            width += w;
            height = std::max(height, h);
        }
        if (heads.empty()) {
            problem_ = "an Xephyr needs one head at least";
            return;
        }
        outer_ = std::make_unique<Xvfb>(std::to_string(width) + "x" + std::to_string(height) + "x24");
        if (!outer_->running()) {
            problem_ = outer_->problem();
            return;
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            problem_ = "cannot make a pipe";
            return;
        }
        std::vector<std::string> argv = {"Xephyr", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                                         // As Xvfb's: no reset, and a refused connection, when
                                         // the last client leaves.
                                         "-noreset"};
        if (heads.size() > 1) argv.push_back("+xinerama");
        for (const std::string& head : heads) argv.insert(argv.end(), {"-screen", head});
        // It opens its window on the Xvfb, which DISPLAY names now; what it
        // says (the displays it found taken, on its way to a free one) goes
        // to a log.
        server_.emplace(argv, false, (log_.path() / "xephyr.log").string());
        ::close(fds[1]);
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            if (::poll(&pfd, 1, 200) <= 0) continue;
            char c;
            if (::read(fds[0], &c, 1) <= 0 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) {
            problem_ = "Xephyr did not start on " + outer_->display() + ": " +
                       readFile(log_.path() / "xephyr.log").substr(0, 2000);
            server_.reset();
            return;
        }
        display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
    }
    Xephyr(const Xephyr&) = delete;
    Xephyr& operator=(const Xephyr&) = delete;
    ~Xephyr() {
        if (server_) {
            server_->signal(SIGTERM);
            if (!server_->waitExit(std::chrono::seconds(5))) server_->signal(SIGKILL);
            server_->waitExit(std::chrono::seconds(5));
        }
        // The Xvfb puts back what DISPLAY was before it.
        if (outer_ && outer_->running()) ::setenv("DISPLAY", outer_->display().c_str(), 1);
    }

    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    const std::string& outerDisplay() const { return outer_->display(); }
    const std::string& problem() const { return problem_; }

    // The Xephyr's root window as it is now; nullopt when `import` is
    // missing or fails.
    std::optional<Screenshot> screenshot() const {
        if (!haveProgram("import")) return std::nullopt;
        return parsePpm(capture({"import", "-display", display_, "-window", "root", "-depth", "8", "ppm:-"}));
    }

private:
    TempDir log_;
    std::unique_ptr<Xvfb> outer_;
    std::optional<Process> server_;
    std::string display_;
    std::string problem_;
};

}  // namespace sszek::test
