// Test support: child processes started from an argument list (no shell).
//
//   sszek::test::Process p({"/path/to/sszek"});      // a child to signal and wait for
//   p.waitExit(std::chrono::seconds(5));   // its exit status, or nullopt if still running
//   sszek::test::run({"xdotool", "key", "shift"});  // exit status of a command
//   sszek::test::capture({"ffprobe", ...});          // its standard output
//   sszek::test::runWithError(argv, errFile, {"TMPDIR=/x"});  // standard error into a file
//   Process p(argv, ChildSetup{...});      // files, environment, working folder and
//                                          // address-space limit of its own
//   procFile("/proc/123/stat");            // what /proc says, or "" once it has gone
//
// Header-only, POSIX.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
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

// A file under /proc, such as "/proc/123/cmdline", or empty when it cannot be
// read. A process may end between the look at /proc and the read, which
// then fails (ESRCH): a scan of the system's processes takes that as a
// process that is gone, never as a fault of the test.
inline std::string procFile(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) text.clear();
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// Where a child's standard output and error go, and what it finds in its
// environment besides ours.
struct ChildSetup {
    bool captureOutput = false;    // into a pipe that output() reads
    std::string outputFile;        // else into this file, created or emptied; empty: ours
    std::string errorFile;         // into this file, created or emptied; empty: ours
    bool errorToOutput = false;    // standard error where standard output goes
    std::vector<std::string> env;  // NAME=VALUE entries that replace ours or add to them; NAME alone unsets it
    std::string workingDir;        // where it starts; empty: where we are
    std::optional<rlim_t> addressSpaceLimit;  // bytes it may map (RLIMIT_AS), from its first instruction on
};

// A child process, killed and reaped by the destructor if it still runs.
class Process {
public:
    explicit Process(const std::vector<std::string>& argv, const ChildSetup& setup) { start(argv, setup); }
    // `errorFile`: where its standard error goes; empty: ours.
    explicit Process(const std::vector<std::string>& argv, bool captureOutput = false,
                     const std::string& errorFile = "") {
        ChildSetup setup;
        setup.captureOutput = captureOutput;
        setup.errorFile = errorFile;
        start(argv, setup);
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
    // The exit status once it has ended, however long that takes; -1 when it
    // never started.
    int waitExit() {
        if (pid_ <= 0) return -1;
        if (!status_) {
            int s = 0;
            if (::waitpid(pid_, &s, 0) == pid_) status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        }
        return status_.value_or(-1);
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
    void start(const std::vector<std::string>& argv, const ChildSetup& setup) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);

        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
        for (const auto& add : setup.env) {
            const std::size_t equals = add.find('=');
            const std::string key = add.substr(0, equals) + "=";
            std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
            if (equals != std::string::npos) envStrings.push_back(add);
        }
        std::vector<char*> envp;
        for (auto& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);
        if (setup.addressSpaceLimit) {
            startLimited(args, envp, setup);
            return;
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int fds[2] = {-1, -1};
        if (setup.captureOutput && ::pipe2(fds, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        } else if (!setup.outputFile.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, setup.outputFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (setup.errorToOutput)
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        else if (!setup.errorFile.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, setup.errorFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // After the files, so that relative names in them are ours.
        if (!setup.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.workingDir.c_str());
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (fds[1] >= 0) ::close(fds[1]);
        out_ = fds[0];
    }

    // posix_spawn sets no limits: the child sets its own, then becomes the
    // program, so the limit holds for the loader as well.
    void startLimited(std::vector<char*>& args, std::vector<char*>& envp, const ChildSetup& setup) {
        int fds[2] = {-1, -1};
        if (setup.captureOutput && ::pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
        pid_ = ::fork();
        if (pid_ == 0) {
            auto into = [](int fd, const std::string& file) {
                const int f = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (f < 0 || ::dup2(f, fd) < 0) ::_exit(127);
                ::close(f);
            };
            if (fds[1] >= 0)
                ::dup2(fds[1], STDOUT_FILENO);
            else if (!setup.outputFile.empty())
                into(STDOUT_FILENO, setup.outputFile);
            if (setup.errorToOutput)
                ::dup2(STDOUT_FILENO, STDERR_FILENO);
            else if (!setup.errorFile.empty())
                into(STDERR_FILENO, setup.errorFile);
            if (!setup.workingDir.empty() && ::chdir(setup.workingDir.c_str()) != 0) ::_exit(127);
            const rlimit limit{*setup.addressSpaceLimit, *setup.addressSpaceLimit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
            ::execvpe(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        if (fds[1] >= 0) ::close(fds[1]);
        out_ = fds[0];
    }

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

// Runs a command to its end with `env` added to the environment and its
// standard error into `errorFile`; the exit status, -1 when it could not start.
inline int runWithError(const std::vector<std::string>& argv, const std::string& errorFile,
                        const std::vector<std::string>& env = {}) {
    ChildSetup setup;
    setup.errorFile = errorFile;
    setup.env = env;
    Process p(argv, setup);
    return p.waitExit();
}

}  // namespace sszek::test
