// Test support: a headless sway, one output per monitor side by side,
// changed through swaymsg. By default with Xwayland, an X server whose
// monitors are RandR outputs that can change while a test runs; or a
// session with only Wayland, for Wayland clients.
//
//   sszek::test::HeadlessSway sway;            // 1920x1080 beside 1280x1024
//   if (!sway.running()) FAIL() << sway.problem();
//   sway.display();                            // Xwayland's ":N"; DISPLAY is set to it, WAYLAND_DISPLAY unset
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
//   only.unpluggable = true;                   // outputs WL-1, WL-2... that can go and come
//   sszek::test::HeadlessSway monitors({"1920x1080", "1280x1024"}, only);
//   monitors.unplug("WL-2");                   // true once its wl_output global is gone
//   monitors.plugIn();                         // "WL-3", of the size WL-2 had
//   monitors.outputSizes();                    // {"WL-1": 1920x1080, "WL-3": 1280x1024}
//
// sway refuses to run as root: as root it runs as nobody, in a folder of its
// own for XDG_RUNTIME_DIR, and lets root's clients onto Xwayland. Its
// outputs are HEADLESS-1, HEADLESS-2... in the order given. (This sway's
// headless outputs cannot be switched off; move one over another to take a
// monitor away, as mirrored outputs are counted once, or ask for
// unpluggable ones.)
// Header-only; needs sway, xwayland, x11-xserver-utils (xhost) and, as root,
// setpriv (util-linux); a background needs swaybg, screenshots grim and
// ImageMagick, keys wtype.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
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
    // Outputs that can be unplugged and plugged in again, as monitors are,
    // named WL-1, WL-2...: this sway's headless outputs cannot go, so the
    // clients' sway is a second one whose outputs are windows (its Wayland
    // backend), each filling one output of a headless sway around it. Only
    // with xwayland false.
    bool unpluggable = false;
};

class HeadlessSway {
public:
    struct Size {
        int width = 0;
        int height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };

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
        if (session.unpluggable && session.xwayland) {
            problem_ = "unpluggable outputs come in a session of only Wayland (SwaySession::xwayland false)";
            return;
        }
        std::vector<Size> sizes;
        for (const std::string& o : outputs) {
            Size size;
            if (std::sscanf(o.c_str(), "%dx%d", &size.width, &size.height) != 2 || size.width <= 0 ||
                size.height <= 0) {
                problem_ = "an output is WIDTHxHEIGHT, not '" + o + "'";
                return;
            }
            sizes.push_back(size);
        }
        std::vector<std::string> backend = {"WLR_BACKENDS=headless",
                                            "WLR_HEADLESS_OUTPUTS=" + std::to_string(sizes.size())};
        std::ostringstream config;
        if (session.unpluggable) {
            // Each window of the clients' sway fills the headless output of its number.
            std::ostringstream host;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                host << "output HEADLESS-" << i + 1 << " mode " << sizes[i].width << "x" << sizes[i].height << "\n"
                     << "for_window " << windowOf("WL-" + std::to_string(i + 1)) << " move to output HEADLESS-" << i + 1
                     << ", fullscreen enable\n";
                plugged_.push_back("WL-" + std::to_string(i + 1));
            }
            host << "xwayland disable\n";
            host_.emplace();
            if (!start(*host_, host.str(), backend, {}, "host-sway.log")) return;
            hostSizes_ = sizes;
            backend = {"WAYLAND_DISPLAY=" + host_->waylandSocket, "WLR_BACKENDS=wayland",
                       "WLR_WL_OUTPUTS=" + std::to_string(sizes.size())};
        }
        int x = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (session.unpluggable)
                config << "output WL-" << i + 1 << " position " << x << " 0\n";
            else
                config << "output HEADLESS-" << i + 1 << " mode " << sizes[i].width << "x" << sizes[i].height
                       << " position " << x << " 0\n";
            x += sizes[i].width;
        }
        std::vector<std::filesystem::path> owned;
        if (!session.background.empty()) {
            // Where sway's user can read it.
            const auto picture =
                main_.runtime.path() / ("background" + std::filesystem::path(session.background).extension().string());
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
        config << (session.xwayland ? "xwayland enable\n" : "xwayland disable\n");
        if (!start(main_, config.str(), backend, owned, "sway.log", session.xwayland)) return;
        if (session.unpluggable && !eventually([&] { return pluggedAsMade(); }, std::chrono::seconds(30))) {
            problem_ = "the unpluggable outputs never came to the size of theirs on the host: " +
                       ask({"-t", "get_outputs", "-p"}).substr(0, 2000);
            stop();
            return;
        }
        // Our clients' own folder (the lock that keeps one show per session
        // lives there), with the compositor's socket in it, as a session
        // has one folder of the user's; sway's folder is nobody's when we
        // are root.
        std::error_code failed;
        std::filesystem::create_symlink(main_.waylandSocket, clients_.path() / main_.waylandDisplay, failed);
        if (failed) {
            problem_ = "cannot link sway's socket into " + clients_.path().string() + ": " + failed.message();
            stop();
            return;
        }
        wayland_ = main_.waylandDisplay;
        if (!session.xwayland) return;
        display_ = main_.xDisplay;
        if (const char* d = std::getenv("DISPLAY")) savedDisplay_ = d;
        ::setenv("DISPLAY", display_.c_str(), 1);
        // An X client, which a Wayland session around the tests must not
        // turn into a client of that session.
        if (const char* w = std::getenv("WAYLAND_DISPLAY")) savedWayland_ = w;
        ::unsetenv("WAYLAND_DISPLAY");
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
        if (savedWayland_) ::setenv("WAYLAND_DISPLAY", savedWayland_->c_str(), 1);
    }

    bool running() const { return !wayland_.empty(); }
    // Xwayland's ":N"; empty in a session with only Wayland.
    const std::string& display() const { return display_; }
    const std::string& problem() const { return problem_; }
    // The compositor's own socket, as an absolute path (WAYLAND_DISPLAY may be one).
    const std::string& waylandSocket() const { return main_.waylandSocket; }
    // The compositor's socket, as WAYLAND_DISPLAY names it.
    const std::string& waylandDisplay() const { return wayland_; }
    // sway's XDG_RUNTIME_DIR: what is put there sway and its clients can read.
    const std::filesystem::path& runtimeDir() const { return main_.runtime.path(); }
    // The clients' XDG_RUNTIME_DIR, which holds the socket too: a folder of
    // ours, as a user's session has (sway's is nobody's when we are root).
    const std::filesystem::path& clientRuntimeDir() const { return clients_.path(); }
    // For ChildSetup::env: a client of this sway alone, without any X display.
    std::vector<std::string> clientEnv() const {
        return {"WAYLAND_DISPLAY=" + wayland_, "XDG_RUNTIME_DIR=" + clientRuntimeDir().string(), "DISPLAY"};
    }

    // What `swaymsg ARGS...` prints, run as sway's user ("-t get_seats").
    std::string ask(const std::vector<std::string>& args) const {
        Process p(swaymsg(main_, args), true);
        std::string text = p.output();
        p.waitExit(std::chrono::seconds(30));
        return text;
    }

    // The outputs sway has now, by name, with their current modes.
    std::map<std::string, Size> outputSizes() const {
        std::map<std::string, Size> sizes;
        std::istringstream text(ask({"-t", "get_outputs", "-p"}));
        std::string line, name;
        while (std::getline(text, line)) {
            if (line.rfind("Output ", 0) == 0) {
                name = line.substr(7, line.find(' ', 7) - 7);
                sizes[name] = Size{};
            }
            Size s;
            if (!name.empty() && std::sscanf(line.c_str(), " Current mode: %dx%d", &s.width, &s.height) == 2)
                sizes[name] = s;
        }
        return sizes;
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

    // A keyboard in the seat, as every session has, for as long as the
    // process returned lives (wtype, whose one key comes after ten minutes);
    // nullptr when the seat shows no keyboard within 10 s.
    std::unique_ptr<Process> keyboardInSeat() const {
        ChildSetup setup;
        setup.env = clientEnv();
        auto keyboard = std::make_unique<Process>(std::vector<std::string>{"wtype", "-s", "600000", "x"}, setup);
        const bool seen = eventually(
            [&] {
                return ask({"-t", "get_seats"}).find("\"keyboard\"") != std::string::npos;
            },
            std::chrono::seconds(10));
        return seen ? std::move(keyboard) : nullptr;
    }

    // Runs `swaymsg ARGS...` as sway's user; its exit status.
    int command(const std::vector<std::string>& args) const { return quietly(swaymsg(main_, args)); }

    // Unplugs an unpluggable output ("WL-2") as its monitor's cable would
    // be: its wl_output global goes. True once sway no longer has it.
    bool unplug(const std::string& output) {
        const auto slot = std::find(plugged_.begin(), plugged_.end(), output);
        if (!host_ || slot == plugged_.end()) return false;
        // Its window closed, the Wayland backend destroys the output.
        if (quietly(swaymsg(*host_, {windowOf(output), "kill"})) != 0) return false;
        slot->clear();
        return eventually([&] { return outputSizes().count(output) == 0; }, std::chrono::seconds(10));
    }

    // Plugs an output in where one was unplugged, of that one's size: its
    // name ("WL-3"), or nullopt when none is unplugged or sway fails.
    std::optional<std::string> plugIn() {
        const auto slot = std::find(plugged_.begin(), plugged_.end(), std::string());
        if (!host_ || slot == plugged_.end()) return std::nullopt;
        const auto i = static_cast<std::size_t>(slot - plugged_.begin());
        const auto before = outputSizes();
        if (command({"create_output"}) != 0) return std::nullopt;
        std::string name;
        const auto added = [&] {
            for (const auto& [n, size] : outputSizes())
                if (!before.count(n)) name = n;
            return !name.empty();
        };
        if (!eventually(added, std::chrono::seconds(10))) return std::nullopt;
        // Its window may be a moment late on the host.
        const std::vector<std::string> fill = {
            windowOf(name), "move", "to", "output", "HEADLESS-" + std::to_string(i + 1) + ",", "fullscreen", "enable"};
        if (!eventually([&] { return quietly(swaymsg(*host_, fill)) == 0; }, std::chrono::seconds(10)))
            return std::nullopt;
        *slot = name;
        if (!eventually([&] { return pluggedAsMade(); }, std::chrono::seconds(10))) return std::nullopt;
        return name;
    }

private:
    static constexpr uid_t kNobody = 65534;

    // One sway: its folder, its process and its sockets.
    struct Instance {
        TempDir runtime;
        std::optional<Process> process;
        std::string ipcSocket;
        std::string waylandSocket;  // absolute
        std::string waylandDisplay;
        std::string xDisplay;
    };

    // The unpluggable output's window on the host.
    static std::string windowOf(const std::string& output) { return "[title=\"^wlroots - " + output + "$\"]"; }

    // Starts `sway` with `config` in its folder, on `backend` (NAME=VALUE
    // entries); false, with the problem said, when it does not come up.
    bool start(Instance& sway, const std::string& config, const std::vector<std::string>& backend,
               std::vector<std::filesystem::path> owned, const std::string& log, bool xwayland = false) {
        const std::filesystem::path run = sway.runtime.path();
        {
            // Xwayland starts with its first client: this one, which also
            // lets root in; then it says which displays it is on (DISPLAY
            // empty without Xwayland).
            std::ofstream out(run / "config");
            out << config << "exec sh -c '" << (xwayland ? "xhost +si:localuser:root >/dev/null 2>&1; " : "")
                << "{ echo \"$DISPLAY\"; echo \"$WAYLAND_DISPLAY\"; } >" << (run / "display.new").string() << " && mv "
                << (run / "display.new").string() << " " << (run / "display").string() << "'\n";
        }
        owned.insert(owned.begin(), {run, run / "config"});
        if (::geteuid() == 0) {
            // sway's user owns its folder; the folder only its user may enter.
            for (const auto& p : owned)
                if (::chown(p.c_str(), kNobody, kNobody) != 0) {
                    problem_ = "cannot give " + p.string() + " to nobody";
                    return false;
                }
        }
        ::chmod(run.c_str(), 0700);
        std::vector<std::string> command = backend;
        command.insert(command.end(),
                       {"WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", (run / "config").string()});
        ChildSetup setup;
        setup.outputFile = (logs_.path() / log).string();
        setup.errorToOutput = true;
        sway.process.emplace(asSwaysUser(sway, command), setup);
        std::string display, wayland;
        const bool up = eventually(
            [&] {
                std::ifstream in(run / "display");
                return std::getline(in, display) && std::getline(in, wayland) && !wayland.empty() &&
                       (!xwayland || !display.empty());
            },
            std::chrono::seconds(30));
        for (const auto& entry : std::filesystem::directory_iterator(run)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("sway-ipc.", 0) == 0) sway.ipcSocket = entry.path().string();
            if (name.rfind("wayland-", 0) == 0 && entry.is_socket()) sway.waylandSocket = entry.path().string();
        }
        if (!up || sway.ipcSocket.empty()) {
            problem_ = "sway or its Xwayland did not start: " + readFile(logs_.path() / log).substr(0, 2000);
            stop();
            return false;
        }
        sway.waylandDisplay = wayland;
        sway.xDisplay = display;
        return true;
    }

    // Whether each plugged-in output has the size of its place on the host.
    bool pluggedAsMade() const {
        const auto now = outputSizes();
        for (std::size_t i = 0; i < plugged_.size(); ++i) {
            if (plugged_[i].empty()) continue;
            const auto o = now.find(plugged_[i]);
            if (o == now.end() || !(o->second == hostSizes_[i])) return false;
        }
        return true;
    }

    // `command` (NAME=VALUE first, then the program) in an environment of
    // that sway's own, as nobody when we are root.
    static std::vector<std::string> asSwaysUser(const Instance& sway, const std::vector<std::string>& command) {
        std::vector<std::string> argv;
        if (::geteuid() == 0) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        const std::string run = sway.runtime.path().string();
        argv.insert(argv.end(), {"env", "-i", "HOME=" + run, "XDG_RUNTIME_DIR=" + run, "PATH=/usr/bin:/bin"});
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }
    static std::vector<std::string> swaymsg(const Instance& sway, const std::vector<std::string>& args) {
        std::vector<std::string> command = {"SWAYSOCK=" + sway.ipcSocket, "swaymsg"};
        command.insert(command.end(), args.begin(), args.end());
        return asSwaysUser(sway, command);
    }
    static int quietly(const std::vector<std::string>& argv) {
        ChildSetup quiet;
        quiet.outputFile = "/dev/null";
        Process p(argv, quiet);
        return p.waitExit();
    }

    void stop() {
        // sway takes its Xwayland down with it; the clients' sway goes
        // before the host it is a client of.
        for (Instance* sway : {&main_, host_ ? &*host_ : nullptr}) {
            if (!sway || !sway->process) continue;
            sway->process->signal(SIGTERM);
            if (!sway->process->waitExit(std::chrono::seconds(10))) sway->process->signal(SIGKILL);
            sway->process->waitExit(std::chrono::seconds(5));
            sway->process.reset();
        }
    }

    Instance main_;
    std::optional<Instance> host_;
    // Which unpluggable output fills each of the host's ("" while unplugged), and their sizes.
    std::vector<std::string> plugged_;
    std::vector<Size> hostSizes_;
    TempDir clients_;
    TempDir logs_;
    std::string wayland_;
    std::string display_;
    std::string problem_;
    std::optional<std::string> savedDisplay_;
    std::optional<std::string> savedWayland_;
};

}  // namespace sszek::test
