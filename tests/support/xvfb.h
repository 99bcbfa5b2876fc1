// Test support: a private X server and the tools to drive it.
//
//   sszek::test::Xvfb server;               // starts "Xvfb -displayfd ..." on a free
//   if (!server.running()) GTEST_SKIP() << server.problem();   // display number
//   server.display();                       // ":N"; DISPLAY is set to it meanwhile
//   auto shot = server.screenshot();        // the root window, via ImageMagick
//   shot->pixel(10, 20);                    // 0x00RRGGBB
//   sszek::test::run({"xdotool", "key", "shift"});  // exit status of a command
//   sszek::test::Process p({"/path/to/sszek"});      // a child to signal and wait for
//   p.waitExit(std::chrono::seconds(5));   // its exit status, or nullopt if still running
//
// While an Xvfb object lives, DISPLAY names it and WAYLAND_DISPLAY is unset,
// so that this process and every child it starts use it; the destructor ends
// the server and puts both variables back. Header-only; needs Xvfb (package
// xvfb) and, for screenshots, ImageMagick's `import` (package imagemagick).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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

extern char** environ;

namespace sszek::test {

// Whether a program is on PATH.
inline bool haveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// A child process started from an argument list (no shell), with its
// standard output optionally captured.
class Process {
public:
    // `errorFile`: where its standard error goes; empty: ours.
    explicit Process(const std::vector<std::string>& argv, bool captureOutput = false,
                     const std::string& errorFile = "") {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int fds[2] = {-1, -1};
        if (captureOutput && ::pipe2(fds, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        }
        if (!errorFile.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (fds[1] >= 0) ::close(fds[1]);
        out_ = fds[0];
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int s;
            ::waitpid(pid_, &s, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int sig) const {
        if (pid_ > 0 && !status_) ::kill(pid_, sig);
    }

    // The exit status (128 + signal number when killed by a signal), or
    // nullopt when it is still running after `limit`.
    std::optional<int> waitExit(std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!status_ && pid_ > 0) {
            int s = 0;
            pid_t r = ::waitpid(pid_, &s, WNOHANG);
            if (r == pid_) {
                status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                break;
            }
            if (std::chrono::steady_clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

    // All of the child's standard output (reads until it closes it).
    std::string output() {
        std::string text;
        if (out_ < 0) return text;
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(out_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        return text;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::optional<int> status_;
};

// Runs a command to its end; its exit status, or -1 when it could not start.
inline int run(const std::vector<std::string>& argv) {
    Process p(argv);
    if (!p.started()) return -1;
    auto status = p.waitExit(std::chrono::minutes(2));
    return status ? *status : -1;
}

// Runs a command and returns its standard output.
inline std::string capture(const std::vector<std::string>& argv) {
    Process p(argv, true);
    if (!p.started()) return "";
    std::string text = p.output();
    p.waitExit(std::chrono::minutes(2));
    return text;
}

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
    explicit Xvfb(const std::string& screen = "640x480x24",
                  const std::vector<std::string>& extraArgs = {}) {
        if (!haveProgram("Xvfb")) {
            problem_ = "Xvfb is not installed (apt-get install xvfb)";
            return;
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            problem_ = "cannot make a pipe";
            return;
        }
        std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                         "0", screen, "-nolisten", "tcp",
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
        if (savedDisplay_) ::setenv("DISPLAY", savedDisplay_->c_str(), 1);
        else ::unsetenv("DISPLAY");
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
        return parsePpm(capture({"import", "-display", display_, "-window", "root", "-depth", "8",
                                 "ppm:-"}));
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
