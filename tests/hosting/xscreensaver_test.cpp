// The real xscreensaver daemon runs sszek as its one hack: activating it
// shows the dark-blue surface and then a scene; deactivating ends the hack.
#include "hosting_support.h"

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
        const std::string stat = readFile(entry.path() / "stat");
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

TEST(Xscreensaver, RunsSszekAsItsHackFromActivateToDeactivate) {
    if (!haveProgram("xscreensaver") || !haveProgram("xscreensaver-command"))
        GTEST_SKIP() << "xscreensaver is not installed (apt-get install xscreensaver)";
    if (::geteuid() == 0 && !haveProgram("setpriv"))
        GTEST_SKIP() << "running as root needs setpriv (util-linux) to start xscreensaver as nobody";
    Xvfb server("640x480x24");
    if (!server.running()) GTEST_SKIP() << server.problem();

    // nobody may not be able to enter the build tree (a checkout in /root),
    // so the daemon runs an installed copy from a prefix anyone can read.
    TempDir prefix;
    const auto installLog = prefix.path() / "install.log";
    ASSERT_EQ(runWithError({SSZEK_CMAKE_COMMAND, "--install", SSZEK_BINARY_DIR, "--prefix", (prefix.path() / "usr").string()},
                           installLog),
              0)
        << readFile(installLog);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix.path()))
        std::filesystem::permissions(entry.path(),
                                     entry.is_directory() ? std::filesystem::perms::others_read | std::filesystem::perms::others_exec
                                                          : std::filesystem::perms::others_read,
                                     std::filesystem::perm_options::add);
    std::filesystem::permissions(prefix.path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const auto bin = prefix.path() / "usr/bin";
    TempDir home;
    ASSERT_FALSE(home.path().empty());
    std::ofstream(home.path() / ".xscreensaver") << "timeout: 1:00:00\n"
                                                    "cycle: 0:00:00\n"
                                                    "lock: False\n"
                                                    "splash: False\n"
                                                    "fade: False\n"
                                                    "unfade: False\n"
                                                    "dpmsEnabled: False\n"
                                                    "mode: one\n"
                                                    "selected: 0\n"
                                                    "programs: " << (bin / "sszek").string() << " --root \\n\n";
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(home.path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown((home.path() / ".xscreensaver").c_str(), kNobody, kNobody), 0);
    }
    // The daemon's user must be able to run the programs and load the library.
    ASSERT_EQ(run(asUnprivileged(home.path(), bin, {"zek", "-n", "1"})), 0)
        << "the daemon's user cannot run the programs installed under " << prefix.path();

    Process daemon(asUnprivileged(home.path(), bin, {"xscreensaver", "-no-splash"}));
    ASSERT_TRUE(daemon.started());
    const auto command = [&](const char* what) {
        return run(asUnprivileged(home.path(), bin, {"xscreensaver-command", what}));
    };
    // The daemon answers once it has set itself up on the display.
    ASSERT_TRUE(eventually([&] { return command("-version") == 0; }, 20s)) << "xscreensaver did not start";

    ASSERT_EQ(command("-activate"), 0);
    std::set<pid_t> hacks;
    EXPECT_TRUE(eventually(
        [&] {
            hacks = descendantsNamed(daemon.pid(), "sszek");
            return !hacks.empty();
        },
        20s))
        << "xscreensaver started no sszek";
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

    ASSERT_EQ(command("-deactivate"), 0);
    EXPECT_TRUE(eventually([&] { return descendantsNamed(daemon.pid(), "sszek").empty(); }, 20s))
        << "sszek still runs after -deactivate: " << [&] {
               std::string states;
               for (pid_t pid : descendantsNamed(daemon.pid(), "sszek"))
                   states += readFile("/proc/" + std::to_string(pid) + "/stat") + " wchan=" +
                             readFile("/proc/" + std::to_string(pid) + "/wchan") + "; ";
               return states;
           }();
    command("-exit");
    EXPECT_TRUE(daemon.waitExit(20s).has_value());
}

}  // namespace
}  // namespace sszek::test
