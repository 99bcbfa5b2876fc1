// Test support: an X server whose monitors are RandR outputs that can change
// while a test runs: Xwayland under a headless sway, one output per monitor
// side by side, changed through swaymsg.
//
//   sszek::test::HeadlessSway sway;            // 1920x1080 beside 1280x1024
//   if (!sway.running()) FAIL() << sway.problem();
//   sway.display();                            // Xwayland's ":N"; DISPLAY is set to it
//   sway.command({"output", "HEADLESS-2", "mode", "1024x768"});   // 0 when sway did it
//   wl_display_connect(sway.waylandSocket().c_str());   // a Wayland client of its own
//   sway.runtimeDir() / "bg.png";          // a folder sway's user can read (its backgrounds)
//
// sway refuses to run as root: as root it runs as nobody, in a folder of its
// own for XDG_RUNTIME_DIR, and lets root's clients onto Xwayland. Its
// outputs are HEADLESS-1, HEADLESS-2... in the order given. (This sway's
// headless outputs cannot be switched off; move one over another to take a
// monitor away, as mirrored outputs are counted once.)
// Header-only; needs sway, xwayland, x11-xserver-utils (xhost) and, as root,
// setpriv (util-linux).
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "eventually.h"
#include "process.h"
#include "temp_dir.h"

namespace sszek::test {

class HeadlessSway {
public:
    explicit HeadlessSway(const std::vector<std::string>& outputs = {"1920x1080", "1280x1024"}) {
        for (const char* tool : {"sway", "swaymsg", "Xwayland", "xhost"})
            if (!haveProgram(tool)) {
                problem_ = std::string(tool) + " is not installed (apt-get install sway xwayland x11-xserver-utils)";
                return;
            }
        if (::geteuid() == 0 && !haveProgram("setpriv")) {
            problem_ = "running sway as root's tests needs setpriv (util-linux) to run it as nobody";
            return;
        }
        const std::filesystem::path run = runtime_.path();
        std::ofstream config(run / "config");
        int x = 0;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            int w = 0, h = 0;
            if (std::sscanf(outputs[i].c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
                problem_ = "an output is WIDTHxHEIGHT, not '" + outputs[i] + "'";
                return;
            }
            config << "output HEADLESS-" << i + 1 << " mode " << outputs[i] << " position " << x << " 0\n";
            x += w;
        }
        // Xwayland starts with its first client: this one, which also lets
        // root in and then says which display it is.
        config << "xwayland enable\n"
               << "exec sh -c 'xhost +si:localuser:root >/dev/null 2>&1; echo \"$DISPLAY\" >"
               << (run / "display.new").string() << " && mv " << (run / "display.new").string() << " "
               << (run / "display").string() << "'\n";
        config.close();
        if (::geteuid() == 0) {
            // sway's user owns its folder; the folder only its user may enter.
            for (const auto& p : {run, run / "config"})
                if (::chown(p.c_str(), kNobody, kNobody) != 0) {
                    problem_ = "cannot give " + p.string() + " to nobody";
                    return;
                }
        }
        ::chmod(run.c_str(), 0700);
        std::vector<std::string> argv =
            asSwaysUser({"WLR_BACKENDS=headless", "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs.size()),
                         "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", (run / "config").string()});
        ChildSetup setup;
        setup.outputFile = (logs_.path() / "sway.log").string();
        setup.errorToOutput = true;
        sway_.emplace(argv, setup);
        std::string display;
        const bool up = eventually(
            [&] {
                std::ifstream in(run / "display");
                return std::getline(in, display) && !display.empty();
            },
            std::chrono::seconds(30));
        for (const auto& entry : std::filesystem::directory_iterator(run)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("sway-ipc.", 0) == 0) socket_ = entry.path().string();
            if (name.rfind("wayland-", 0) == 0 && entry.is_socket()) waylandSocket_ = entry.path().string();
        }
        if (!up || socket_.empty()) {
            problem_ = "sway or its Xwayland did not start: " + readFile(logs_.path() / "sway.log").substr(0, 2000);
            stop();
            return;
        }
        display_ = display;
        if (const char* d = std::getenv("DISPLAY")) savedDisplay_ = d;
        ::setenv("DISPLAY", display_.c_str(), 1);
    }
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;
    ~HeadlessSway() {
        stop();
        if (display_.empty()) return;
        if (savedDisplay_)
            ::setenv("DISPLAY", savedDisplay_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }

    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    const std::string& problem() const { return problem_; }
    // The compositor's own socket, as an absolute path (WAYLAND_DISPLAY may be one).
    const std::string& waylandSocket() const { return waylandSocket_; }
    // sway's XDG_RUNTIME_DIR: what is put there sway and its clients can read.
    const std::filesystem::path& runtimeDir() const { return runtime_.path(); }

    // Runs `swaymsg ARGS...` as sway's user; its exit status.
    int command(const std::vector<std::string>& args) const {
        std::vector<std::string> swaymsg = {"SWAYSOCK=" + socket_, "swaymsg"};
        swaymsg.insert(swaymsg.end(), args.begin(), args.end());
        ChildSetup quiet;
        quiet.outputFile = "/dev/null";
        Process p(asSwaysUser(swaymsg), quiet);
        return p.waitExit();
    }

private:
    static constexpr uid_t kNobody = 65534;

    // `command` (NAME=VALUE first, then the program) in an environment of
    // sway's own, as nobody when we are root.
    std::vector<std::string> asSwaysUser(const std::vector<std::string>& command) const {
        std::vector<std::string> argv;
        if (::geteuid() == 0) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        const std::string run = runtime_.path().string();
        argv.insert(argv.end(), {"env", "-i", "HOME=" + run, "XDG_RUNTIME_DIR=" + run, "PATH=/usr/bin:/bin"});
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }

    void stop() {
        if (!sway_) return;
        // sway takes its Xwayland down with it.
        sway_->signal(SIGTERM);
        if (!sway_->waitExit(std::chrono::seconds(10))) sway_->signal(SIGKILL);
        sway_->waitExit(std::chrono::seconds(5));
        sway_.reset();
    }

    TempDir runtime_;
    TempDir logs_;
    std::optional<Process> sway_;
    std::string socket_;
    std::string waylandSocket_;
    std::string display_;
    std::string problem_;
    std::optional<std::string> savedDisplay_;
};

}  // namespace sszek::test
