// The real xscreensaver daemon runs sszek as its one hack: activating it
// shows the dark-blue surface and then a scene; deactivating ends the hack.
// With two monitors it runs one sszek for each, and each shows the outline
// of the desktop under its own monitor.
#include "hosting_support.h"
#include "support/xephyr.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace sszek::test {
namespace {

using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

// xscreensaver starts no hack as root: run it and its client as nobody, with
// the programs from `bin` first on the PATH.
std::vector<std::string> asUnprivileged(const std::filesystem::path& home, const std::filesystem::path& bin,
                                        std::vector<std::string> command) {
    std::vector<std::string> argv;
    if (::geteuid() == 0) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.insert(argv.end(), {"env", "-i", "HOME=" + home.string(), std::string("DISPLAY=") + std::getenv("DISPLAY"),
                             "PATH=" + bin.string() + ":/usr/bin:/bin"});
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

// Processes named `comm` below process `root`.
std::set<pid_t> descendantsNamed(pid_t root, const std::string& comm) {
    std::map<pid_t, pid_t> parent;
    std::map<pid_t, std::string> name;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = procFile(entry.path() / "stat");
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state;
        pid_t ppid;
        rest >> state >> ppid;
        // A hack that has exited but not yet been reaped runs no more.
        if (state == 'Z' && stat.substr(open + 1, close - open - 1) == comm) continue;
        parent[std::stoi(pid)] = ppid;
        name[std::stoi(pid)] = stat.substr(open + 1, close - open - 1);
    }
    std::set<pid_t> found;
    for (const auto& [pid, ppid] : parent) {
        if (name[pid] != comm) continue;
        for (pid_t p = ppid; p > 1 && parent.count(p); p = parent[p])
            if (p == root) {
                found.insert(pid);
                break;
            }
    }
    return found;
}

bool darkBlueExceptText(const Screenshot& shot) {
    // The blank surface: every pixel dark blue (the first scene starts 5 s in).
    return shot.uniform(0, 0, shot.width, shot.height, kDarkBlue);
}

int inkPixels(const Screenshot& shot) {
    int ink = 0;
    for (std::uint32_t p : shot.pixels) ink += p != kDarkBlue;
    return ink;
}

// The daemon on the display DISPLAY names, as nobody when we are root, with
// an installed copy of the programs and `sszek HACK_ARGUMENTS` as its one
// hack. nobody may not be able to enter the build tree (a checkout in
// /root), so the daemon runs the copy from a prefix anyone can read.
class XscreensaverRig {
public:
    // Call with ASSERT_NO_FATAL_FAILURE; the daemon answers once it returns.
    void start(const std::string& hackArguments) {
        const auto installLog = prefix_.path() / "install.log";
        ASSERT_EQ(runWithError({SSZEK_CMAKE_COMMAND, "--install", SSZEK_BINARY_DIR, "--prefix",
                                (prefix_.path() / "usr").string()},
                               installLog),
                  0)
            << readFile(installLog);
        using std::filesystem::perms;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix_.path()))
            std::filesystem::permissions(
                entry.path(), entry.is_directory() ? perms::others_read | perms::others_exec : perms::others_read,
                std::filesystem::perm_options::add);
        std::filesystem::permissions(prefix_.path(), perms::others_read | perms::others_exec,
                                     std::filesystem::perm_options::add);
        bin_ = prefix_.path() / "usr/bin";
        ASSERT_FALSE(home_.path().empty());
        std::ofstream(home_.path() / ".xscreensaver") << "timeout: 1:00:00\n"
                                                         "cycle: 0:00:00\n"
                                                         "lock: False\n"
                                                         "splash: False\n"
                                                         "fade: False\n"
                                                         "unfade: False\n"
                                                         "dpmsEnabled: False\n"
                                                         "mode: one\n"
                                                         "selected: 0\n"
                                                         "programs: "
                                                      << (bin_ / "sszek").string() << " " << hackArguments << " \\n\n";
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(home_.path().c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(::chown((home_.path() / ".xscreensaver").c_str(), kNobody, kNobody), 0);
        }
        // The daemon's user must be able to run the programs and load the library.
        ASSERT_EQ(run(asUnprivileged(home_.path(), bin_, {"zek", "-n", "1"})), 0)
            << "the daemon's user cannot run the programs installed under " << prefix_.path();

        daemon_.emplace(asUnprivileged(home_.path(), bin_, {"xscreensaver", "-no-splash"}));
        ASSERT_TRUE(daemon_->started());
        // The daemon answers once it has set itself up on the display.
        ASSERT_TRUE(eventually([&] { return command("-version") == 0; }, 20s)) << "xscreensaver did not start";
    }

    int command(const char* what) const {
        return run(asUnprivileged(home_.path(), bin_, {"xscreensaver-command", what}));
    }
    std::set<pid_t> hacks() const { return descendantsNamed(daemon_->pid(), "sszek"); }
    // Asks the daemon to unblank until its hacks are gone: on a busy machine
    // the daemon has been seen to let one request pass and keep its hacks
    // running, so the request is made again now and then.
    bool deactivate() const {
        auto asked = std::chrono::steady_clock::now() - std::chrono::hours(1);
        return eventually(
            [&] {
                if (hacks().empty()) return true;
                if (std::chrono::steady_clock::now() - asked > std::chrono::seconds(3)) {
                    command("-deactivate");
                    asked = std::chrono::steady_clock::now();
                }
                return false;
            },
            std::chrono::seconds(40));
    }
    std::string hackStates() const {
        std::string states;
        for (pid_t pid : hacks())
            states += procFile("/proc/" + std::to_string(pid) + "/stat") +
                      " wchan=" + procFile("/proc/" + std::to_string(pid) + "/wchan") + "; ";
        return states;
    }
    // Tells the daemon to go, and whether it went.
    bool exit() {
        command("-exit");
        return daemon_->waitExit(20s).has_value();
    }

private:
    TempDir prefix_;
    TempDir home_;
    std::filesystem::path bin_;
    std::optional<Process> daemon_;
};

TEST(Xscreensaver, RunsSszekAsItsHackFromActivateToDeactivate) {
    ASSERT_TRUE(haveProgram("xscreensaver") && haveProgram("xscreensaver-command"))
        << "xscreensaver is not installed (apt-get install xscreensaver)";
    ASSERT_TRUE(::geteuid() != 0 || haveProgram("setpriv"))
        << "running as root needs setpriv (apt-get install util-linux) to start xscreensaver as nobody";
    Xvfb server("640x480x24");
    ASSERT_TRUE(server.running()) << server.problem();
    XscreensaverRig xscreensaver;
    ASSERT_NO_FATAL_FAILURE(xscreensaver.start("--root"));

    ASSERT_EQ(xscreensaver.command("-activate"), 0);
    EXPECT_TRUE(eventually([&] { return !xscreensaver.hacks().empty(); }, 20s)) << "xscreensaver started no sszek";
    EXPECT_TRUE(eventually(
        [&] {
            auto shot = server.screenshot();
            return shot && darkBlueExceptText(*shot);
        },
        20s))
        << "the screen never turned dark blue";
    EXPECT_TRUE(eventually(
        [&] {
            auto shot = server.screenshot();
            return shot && inkPixels(*shot) > 100;
        },
        30s))
        << "no scene appeared on the dark blue";

    EXPECT_TRUE(xscreensaver.deactivate()) << "sszek still runs after -deactivate: " << xscreensaver.hackStates();
    EXPECT_TRUE(xscreensaver.exit());
}

// A wallpaper of grey with a coloured box on each monitor, set as the root
// window's background, for as long as it lives.
class Wallpaper {
public:
    static constexpr std::uint32_t kGrey = 0x808080;
    struct Box {
        int x, y, width, height;
        std::uint32_t colour;
    };

    Wallpaper(int width, int height, const std::vector<Box>& boxes) : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        Display* d = display_.get();
        const Window root = DefaultRootWindow(d);
        const Pixmap picture = XCreatePixmap(d, root, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                             static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))));
        GC gc = XCreateGC(d, picture, 0, nullptr);
        XSetForeground(d, gc, kGrey);
        XFillRectangle(d, picture, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        for (const Box& b : boxes) {
            XSetForeground(d, gc, b.colour);
            XFillRectangle(d, picture, gc, b.x, b.y, static_cast<unsigned>(b.width), static_cast<unsigned>(b.height));
        }
        XFreeGC(d, gc);
        XSetWindowBackgroundPixmap(d, root, picture);
        // The root keeps the picture while it shows it.
        XFreePixmap(d, picture);
        XClearWindow(d, root);
        XSync(d, False);
    }
    bool ok() const { return display_ != nullptr; }

private:
    std::unique_ptr<Display, XDisplayCloser> display_;
};

TEST(Xscreensaver, EachMonitorsHackShowsTheOutlineOfTheDesktopUnderThatMonitor) {
    ASSERT_TRUE(haveProgram("xscreensaver") && haveProgram("xscreensaver-command"))
        << "xscreensaver is not installed (apt-get install xscreensaver)";
    ASSERT_TRUE(::geteuid() != 0 || haveProgram("setpriv"))
        << "running as root needs setpriv (apt-get install util-linux) to start xscreensaver as nobody";
    Xephyr server({"1920x1080", "1280x1024"});
    ASSERT_TRUE(server.running()) << server.problem();
    // Boxes clear of the clock's frame in the middle of each monitor.
    const Wallpaper::Box onFirst{100, 100, 300, 200, 0xC04000}, onSecond{2000, 100, 300, 200, 0x0040C0};
    Wallpaper wallpaper(3200, 1080, {onFirst, onSecond});
    ASSERT_TRUE(wallpaper.ok());
    XscreensaverRig xscreensaver;
    // The clock scene shows the outline picture over the whole monitor.
    ASSERT_NO_FATAL_FAILURE(xscreensaver.start("--root --scene 6 --seed 1"));

    ASSERT_EQ(xscreensaver.command("-activate"), 0);
    EXPECT_TRUE(eventually([&] { return xscreensaver.hacks().size() == 2; }, 20s))
        << "not one sszek for each monitor: " << xscreensaver.hackStates();
    // The outline: each pixel exclusive-or'ed with its upper-left neighbour,
    // so a box's left edge is its colour against the grey, and inside it
    // is black.
    std::optional<Screenshot> last;
    const auto outlined = [&](const Wallpaper::Box& box) {
        const int y = box.y + box.height / 2;
        return last->pixel(box.x, y) == (box.colour ^ Wallpaper::kGrey) && last->pixel(box.x + 1, y) == 0 &&
               last->pixel(box.x - 1, y) == 0;
    };
    EXPECT_TRUE(eventually(
        [&] {
            last = server.screenshot();
            return last && outlined(onFirst) && outlined(onSecond);
        },
        40s))
        << "the outline is missing on a monitor: at the first box's edge " << std::hex
        << (last ? last->pixel(onFirst.x, onFirst.y + onFirst.height / 2) : 0u) << ", the second's "
        << (last ? last->pixel(onSecond.x, onSecond.y + onSecond.height / 2) : 0u);

    EXPECT_TRUE(xscreensaver.deactivate()) << "sszek still runs after -deactivate: " << xscreensaver.hackStates();
    EXPECT_TRUE(xscreensaver.exit());
}

}  // namespace
}  // namespace sszek::test
