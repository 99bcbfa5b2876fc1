// Test support: a headless sway, one output per monitor side by side,
// changed through swaymsg. By default with Xwayland, an X server whose
// monitors are RandR outputs that can change while a test runs; or a
// session with only Wayland, for Wayland clients.
//
//   sszek::test::HeadlessSway sway;            // 1920x1080 beside 1280x1024
//   if (!sway.running()) FAIL() << sway.problem();
//   sway.display();                            // Xwayland's ":N"; DISPLAY is set to it
//   sway.command({"output", "HEADLESS-2", "mode", "1024x768"});   // 0 when sway did it
//   wl_display_connect(sway.waylandSocket().c_str());   // a Wayland client of its own
//   sway.runtimeDir() / "bg.png";          // a folder sway's user can read (its backgrounds)
//
//   sszek::test::SwaySession only;
//   only.xwayland = false;                     // no X server, DISPLAY left alone
//   only.background = "desk.png";              // shown on every output (swaybg)
//   sszek::test::HeadlessSway wayland({"1920x1080", "1280x1024"}, only);
//   setup.env = wayland.clientEnv();           // WAYLAND_DISPLAY and XDG_RUNTIME_DIR, no DISPLAY
//   wayland.screenshot("HEADLESS-2");          // that output as it shows now (grim)
//   wayland.type({"-k", "Escape"});            // a key from a virtual keyboard (wtype)
//
// sway refuses to run as root: as root it runs as nobody, in a folder of its
// own for XDG_RUNTIME_DIR, and lets root's clients onto Xwayland. Its
// outputs are HEADLESS-1, HEADLESS-2... in the order given. (This sway's
// headless outputs cannot be switched off; move one over another to take a
// monitor away, as mirrored outputs are counted once.)
// Header-only; needs sway, xwayland, x11-xserver-utils (xhost) and, as root,
// setpriv (util-linux); a background needs swaybg, screenshots grim and
// ImageMagick, keys wtype.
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
#include "xvfb.h"

namespace sszek::test {

// What kind of session the headless sway is.
struct SwaySession {
    bool xwayland = true;    // an X server too, and DISPLAY set to it while the sway lives
    std::string background;  // a picture shown on every output, filling it; empty: sway's plain grey
};

class HeadlessSway {
public:
    explicit HeadlessSway(const std::vector<std::string>& outputs = {"1920x1080", "1280x1024"},
                          const SwaySession& session = {}) {
        std::vector<std::string> tools = {"sway", "swaymsg"};
        if (session.xwayland) tools.insert(tools.end(), {"Xwayland", "xhost"});
        if (!session.background.empty()) tools.push_back("swaybg");
        for (const std::string& tool : tools)
            if (!haveProgram(tool)) {
                problem_ = tool + " is not installed (apt-get install sway swaybg xwayland x11-xserver-utils)";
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
        std::vector<std::filesystem::path> owned = {run, run / "config"};
        if (!session.background.empty()) {
            // Where sway's user can read it.
            const auto picture = run / ("background" + std::filesystem::path(session.background).extension().string());
            std::error_code failed;
            std::filesystem::copy_file(session.background, picture, std::filesystem::copy_options::overwrite_existing,
                                       failed);
            if (failed) {
                problem_ = "cannot copy the background " + session.background + ": " + failed.message();
                return;
            }
            owned.push_back(picture);
            config << "output * bg " << picture.string() << " fill\n";
        }
        // Xwayland starts with its first client: this one, which also lets
        // root in; then it says which displays it is on (DISPLAY empty
        // without Xwayland).
        config << (session.xwayland ? "xwayland enable\n" : "xwayland disable\n") << "exec sh -c '"
               << (session.xwayland ? "xhost +si:localuser:root >/dev/null 2>&1; " : "")
               << "{ echo \"$DISPLAY\"; echo \"$WAYLAND_DISPLAY\"; } >" << (run / "display.new").string() << " && mv "
               << (run / "display.new").string() << " " << (run / "display").string() << "'\n";
        config.close();
        if (::geteuid() == 0) {
            // sway's user owns its folder; the folder only its user may enter.
            for (const auto& p : owned)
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
        std::string display, wayland;
        const bool up = eventually(
            [&] {
                std::ifstream in(run / "display");
                return std::getline(in, display) && std::getline(in, wayland) && !wayland.empty() &&
                       (!session.xwayland || !display.empty());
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
        wayland_ = wayland;
        if (!session.xwayland) return;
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

    bool running() const { return !wayland_.empty(); }
    // Xwayland's ":N"; empty in a session with only Wayland.
    const std::string& display() const { return display_; }
    const std::string& problem() const { return problem_; }
    // The compositor's own socket, as an absolute path (WAYLAND_DISPLAY may be one).
    const std::string& waylandSocket() const { return waylandSocket_; }
    // The compositor's socket, as WAYLAND_DISPLAY names it.
    const std::string& waylandDisplay() const { return wayland_; }
    // sway's XDG_RUNTIME_DIR: what is put there sway and its clients can read.
    const std::filesystem::path& runtimeDir() const { return runtime_.path(); }
    // For ChildSetup::env: a client of this sway alone, without any X display.
    std::vector<std::string> clientEnv() const {
        return {"WAYLAND_DISPLAY=" + wayland_, "XDG_RUNTIME_DIR=" + runtimeDir().string(), "DISPLAY"};
    }

    // What `swaymsg ARGS...` prints, run as sway's user ("-t get_seats").
    std::string ask(const std::vector<std::string>& args) const {
        std::vector<std::string> swaymsg = {"SWAYSOCK=" + socket_, "swaymsg"};
        swaymsg.insert(swaymsg.end(), args.begin(), args.end());
        Process p(asSwaysUser(swaymsg), true);
        std::string text = p.output();
        p.waitExit(std::chrono::seconds(30));
        return text;
    }

    // One output (HEADLESS-N) as it shows now, by grim; nullopt when grim or
    // ImageMagick is missing or fails.
    std::optional<Screenshot> screenshot(const std::string& output) const {
        if (!haveProgram("grim")) return std::nullopt;
        ChildSetup setup;
        setup.captureOutput = true;
        setup.errorFile = "/dev/null";
        setup.env = clientEnv();
        Process grim({"grim", "-t", "ppm", "-o", output, "-"}, setup);
        const std::string ppm = grim.output();
        if (grim.waitExit(std::chrono::seconds(30)) != 0) return std::nullopt;
        return parsePpm(ppm);
    }

    // Runs `wtype ARGS...` on this sway (a virtual keyboard of its own for
    // as long as it runs); its exit status, -1 when wtype is missing.
    int type(const std::vector<std::string>& args) const {
        if (!haveProgram("wtype")) return -1;
        std::vector<std::string> argv = {"wtype"};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildSetup setup;
        setup.env = clientEnv();
        Process wtype(argv, setup);
        return wtype.waitExit(std::chrono::seconds(30)).value_or(-1);
    }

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
    std::string wayland_;
    std::string display_;
    std::string problem_;
    std::optional<std::string> savedDisplay_;
};

}  // namespace sszek::test
