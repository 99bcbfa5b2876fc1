// Helpers for the hosting tests: sszek as a child with its error output kept,
// a host window of our own, and measuring what sszek drew.
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include "support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sszek::test {

inline constexpr std::uint32_t kDarkBlue = 0x000040;  // the surface, 0x00RRGGBB

inline std::string sszekPath() { return std::string(SSZEK_BIN_DIR) + "/sszek"; }

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sszek-hosting-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts a command with `env` added to the environment, its standard error
// into `errFile`; its process id, -1 when it could not start.
inline pid_t spawnWithError(const std::vector<std::string>& argv, const std::filesystem::path& errFile,
                            const std::vector<std::string>& env = {}) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    for (const auto& add : env) {
        const std::string key = add.substr(0, add.find('=') + 1);
        std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
        envStrings.push_back(add);
    }
    std::vector<char*> envp, args;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& s : argCopy) args.push_back(s.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for a process started by spawnWithError: its exit status, or 128 +
// the signal that ended it.
inline int waitForExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs a command with `env` added to the environment, its standard error into
// `errFile`; the exit status, -1 when it could not start.
inline int runWithError(const std::vector<std::string>& argv, const std::filesystem::path& errFile,
                        const std::vector<std::string>& env = {}) {
    const pid_t pid = spawnWithError(argv, errFile, env);
    return pid < 0 ? -1 : waitForExit(pid);
}

// Polls `check` until it holds or `limit` passes; whether it held.
inline bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

struct XDisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// A plain top-level window at (0, 0) of the root, as a host's window would
// be, with a green background so that anything left unpainted shows.
class HostWindow {
public:
    static constexpr std::uint32_t kBackground = 0x00FF00;

    HostWindow(int width, int height) : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        Display* d = display_.get();
        XSetWindowAttributes a{};
        a.background_pixel = kBackground;
        a.override_redirect = True;
        window_ = XCreateWindow(d, DefaultRootWindow(d), 0, 0, width, height, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
        XMapRaised(d, window_);
        XSync(d, False);
    }
    ~HostWindow() {
        if (display_ && window_) XDestroyWindow(display_.get(), window_);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool ok() const { return display_ && window_; }
    unsigned long id() const { return window_; }
    void resize(int width, int height) {
        XResizeWindow(display_.get(), window_, width, height);
        XSync(display_.get(), False);
    }

private:
    std::unique_ptr<Display, XDisplayCloser> display_;
    Window window_ = 0;
};

// The box around everything that is not the surface's dark blue inside
// (0, 0, w, h) of a screenshot; nullopt when there is nothing.
struct Box {
    int left, top, right, bottom;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// The first line of text from the top: the band of rows, starting at the
// first one that holds anything but dark blue, up to the next all-blue row.
inline std::optional<Box> firstTextLine(const Screenshot& shot, int w, int h) {
    auto rowHasInk = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (shot.pixel(x, y) != kDarkBlue) return true;
        return false;
    };
    int top = 0;
    while (top < h && !rowHasInk(top)) ++top;
    if (top == h) return std::nullopt;
    int bottom = top;
    while (bottom + 1 < h && rowHasInk(bottom + 1)) ++bottom;
    Box box{w, top, -1, bottom};
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < w; ++x)
            if (shot.pixel(x, y) != kDarkBlue) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
            }
    return box;
}

}  // namespace sszek::test
