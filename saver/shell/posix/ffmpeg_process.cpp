#include "shell/ffmpeg_process.h"

#include "shell/video_recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

extern char** environ;

namespace sszek::shell {
namespace {

constexpr std::size_t kKeptErrors = 4096;
// The most an unprivileged process may ask for by default
// (/proc/sys/fs/pipe-max-size).
constexpr int kPipeBytes = 1 << 20;
// How long an ffmpeg that is given up on may take to finish saying why.
constexpr std::chrono::milliseconds kLastWordsWait{2000};

// Where `program` is: the path it names, or the first executable file of
// that name in PATH's folders. The same answer decides whether ffmpeg is
// there and what is started, so the two cannot differ. An empty entry of
// PATH is not taken as the current folder.
std::optional<std::string> programPath(const std::string& program) {
    const auto runnable = [](const std::string& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
    };
    if (program.find('/') != std::string::npos) return runnable(program) ? std::optional(program) : std::nullopt;
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = dirs.find(':', start);
        const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && runnable(dir + "/" + program)) return dir + "/" + program;
        if (colon == std::string::npos) return std::nullopt;
        start = colon + 1;
    }
}

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};
struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

}  // namespace

FfmpegProcess::FfmpegProcess(std::vector<std::string> argv) {
    const std::optional<std::string> program = programPath(argv.at(0));
    if (!program) throw FfmpegMissing();
    std::vector<char*> args;
    for (auto& s : argv) args.push_back(s.data());
    args.push_back(nullptr);

    int in[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("sszek: cannot make a pipe to ffmpeg (") + std::strerror(errno) +
                                 "); free some file descriptors and try again");
    if (::pipe2(err, O_CLOEXEC) != 0) {
        const int e = errno;
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error(std::string("sszek: cannot make a pipe to ffmpeg (") + std::strerror(e) +
                                 "); free some file descriptors and try again");
    }
    SpawnActions actions;
    posix_spawn_file_actions_adddup2(&actions.actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions.actions, err[1], STDERR_FILENO);
    SpawnAttributes attributes;
    posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes.attributes, 0);
    // It starts with the signals as a new program has them, not with ours.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes.attributes, &defaults);
    const int rc =
        posix_spawn(&child_, program->c_str(), &actions.actions, &attributes.attributes, args.data(), environ);
    ::close(in[0]);
    ::close(err[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(err[0]);
        child_ = -1;
        if (rc == ENOENT) throw FfmpegMissing();
        throw std::runtime_error(std::string("sszek: cannot start ffmpeg (") + std::strerror(rc) +
                                 "); check that it is installed and runs");
    }
    input_ = in[1];
    errors_ = err[0];
    // Writes wait in poll, so that its messages are read meanwhile and a
    // dying ffmpeg is noticed at once.
    ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
    // A frame is megabytes: the larger the pipe, the fewer times either side
    // waits for the other (the system may give less than asked, or none).
    ::fcntl(input_, F_SETPIPE_SZ, kPipeBytes);
    ::fcntl(errors_, F_SETFL, ::fcntl(errors_, F_GETFL) | O_NONBLOCK);
    // A dying ffmpeg must show up as a failed write, not end us silently.
    ::signal(SIGPIPE, SIG_IGN);
}

FfmpegProcess::~FfmpegProcess() {
    if (child_ <= 0) return;
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
    ::kill(child_, SIGTERM);
    reap();
}

void FfmpegProcess::readErrors(bool wait) {
    if (errors_ < 0) return;
    char buffer[4096];
    for (;;) {
        if (wait) {
            pollfd p{errors_, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) break;
        }
        const ssize_t n = ::read(errors_, buffer, sizeof buffer);
        if (n > 0) {
            said_.append(buffer, static_cast<std::size_t>(n));
            if (said_.size() > 2 * kKeptErrors) said_.erase(0, said_.size() - kKeptErrors);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && wait) continue;
        if (n == 0) {  // it closed standard error: it has ended
            ::close(errors_);
            errors_ = -1;
        }
        return;
    }
}

bool FfmpegProcess::write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        if (input_ < 0) return false;
        pollfd fds[2] = {{input_, POLLOUT, 0}, {errors_, POLLIN, 0}};
        if (::poll(fds, errors_ >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (fds[1].revents) readErrors(false);
        // It speaks only of errors, and after the first it is encoding into
        // nothing (a full disk, say): stop at once.
        if (!said_.empty()) return false;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        if (!(fds[0].revents & POLLOUT)) continue;
        const ssize_t n = ::write(input_, p, size);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int FfmpegProcess::reap() {
    readErrors(true);
    if (child_ > 0) {
        int s = 0;
        while (::waitpid(child_, &s, 0) < 0 && errno == EINTR) {
        }
        status_ = WIFEXITED(s) ? WEXITSTATUS(s) : WIFSIGNALED(s) ? 128 + WTERMSIG(s) : -1;
        child_ = -1;
    }
    if (errors_ >= 0) {
        ::close(errors_);
        errors_ = -1;
    }
    return status_;
}

int FfmpegProcess::finish() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
    return reap();
}

int FfmpegProcess::abandon() {
    // What it says as it ends is why it stopped, and may come in pieces: with
    // its input closed it is given a moment to say it all before it is killed.
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLastWordsWait;
    while (errors_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{errors_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) readErrors(false);
    }
    if (child_ > 0) ::kill(child_, SIGKILL);
    return finish();
}

std::string FfmpegProcess::lastWords() const {
    std::string text = said_;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const auto start = text.find_last_of("\r\n");
    std::string line = start == std::string::npos ? text : text.substr(start + 1);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    if (line.size() > 300) line = line.substr(0, 300) + "...";
    return line;
}

}  // namespace sszek::shell
