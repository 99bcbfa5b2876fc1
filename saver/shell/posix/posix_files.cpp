/*
 * Small POSIX helpers for opening, reading and moving files, for the file size limit and for
 * process checks; moveFile hands back 0 or an errno value.
 */
#include "shell/files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace sszek::shell::files {

const int kNewFileFlags = O_CLOEXEC;
const int kAppendFlags = O_CLOEXEC | O_NOFOLLOW;
const int kReadFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

long long readAt(int fd, void* out, std::size_t size, long long offset) {
    return ::pread(fd, out, size, static_cast<off_t>(offset));
}

int moveFile(const std::string& from, const std::string& to, bool replace) {
    if (!replace) {
        // Atomic: nothing that comes in between is replaced either.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
        // A file system without it: look, then rename.
        std::error_code ec;
        // A dangling link counts as taken since links are not followed, and so does a failed
        // lookup, whose type is none.
        if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) return EEXIST;
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void letFileSizeLimitFailWrites() { ::signal(SIGXFSZ, SIG_IGN); }

bool processRuns(long long pid) {
    // kill would take zero or a negative number as a process group, and the cast could cut a large
    // one down to another process's id.
    if (pid <= 0 || pid != static_cast<pid_t>(pid)) return false;
    // Signal 0 delivers nothing; EPERM means the process exists but may not be signalled.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace sszek::shell::files
