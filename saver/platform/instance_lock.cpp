/*
 * Guards against a second copy with a non-blocking flock on a file named after the display.
 * tryAcquire() picks a private directory, and tryAcquireIn() opens the file there, checks it and
 * locks it. Only a lock held elsewhere gives nullopt; every other failure warns and returns an
 * object that holds nothing, so the program can go on. The open descriptor is the lock, and it
 * passes by move until the last owner closes it.
 */
#include "platform/instance_lock.h"

#include "printable.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

namespace sszek::platform {
namespace {

// Closes the descriptor on each early return of tryAcquireIn(); release() hands it on and leaves
// -1 behind, so it is not closed twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

void warnUnguarded(const std::string& what) {
    // Static, so one process prints at most one such line however many attempts fail.
    static bool warned = false;
    if (warned) return;
    warned = true;
    std::cerr << "sszek: " << printable(what)
              << "; running without the single-instance check (set $XDG_RUNTIME_DIR to a directory of "
                 "yours)"
              << std::endl;
}

// A directory fit for our lock: a real directory of ours that nobody else
// can write into, so nobody else can put a file or a link in the way.
bool privateToUs(const std::string& path) {
    struct stat info;
    // lstat() does not follow a link, so a symlink to a directory fails the S_ISDIR test below.
    if (path.empty() || path[0] != '/' || ::lstat(path.c_str(), &info) != 0) return false;
    // 022 is the write bits of group and others: mode 0755 passes, 0775 does not.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 022) == 0;
}

}  // namespace

std::string InstanceLock::lockDirectory() {
    for (const char* variable : {"XDG_RUNTIME_DIR", "HOME"}) {
        const char* value = std::getenv(variable);
        if (value && privateToUs(value)) return value;
    }
    return "";
}

std::string InstanceLock::lockFileName(std::string_view displayName) {
    std::string name = "sszek-";
    for (char c : displayName) {
        bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
        // Replacing '/' keeps the name inside the directory; ":0.0" gives "sszek-_0.0.lock".
        name += safe ? c : '_';
    }
    return name + ".lock";
}

std::optional<InstanceLock> InstanceLock::tryAcquire(std::string_view displayName) {
    std::string directory = lockDirectory();
    if (directory.empty()) {
        warnUnguarded(
            "no private directory for the lock file ($XDG_RUNTIME_DIR and $HOME are unset, not ours or "
            "writable by others)");
        return InstanceLock(-1);
    }
    return tryAcquireIn(directory, displayName);
}

std::optional<InstanceLock> InstanceLock::tryAcquireIn(const std::string& directory, std::string_view displayName) {
    std::string path = directory + "/" + lockFileName(displayName);
    // Opened through the directory's descriptor so that the checks and the
    // open see the same directory, and never through a symlink.
    FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        warnUnguarded("cannot open " + directory + " (" + std::strerror(errno) + ")");
        return InstanceLock(-1);
    }
    // O_CLOEXEC matters for the lock itself: a flock belongs to the open file, so a program we
    // start that inherited the descriptor would keep it locked after we end. O_NONBLOCK keeps the
    // open from stalling on a special file, which the check below then turns down.
    FileDescriptor file(::openat(dir.get(), lockFileName(displayName).c_str(),
                                 O_CREAT | O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (file.get() < 0) {
        warnUnguarded("cannot create the lock file " + path + " (" + std::strerror(errno) + ")");
        return InstanceLock(-1);
    }
    struct stat info;
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        warnUnguarded("the lock file " + path + " is not a plain file of ours");
        return InstanceLock(-1);
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other
    // copy to end.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return std::nullopt;
        warnUnguarded("cannot lock " + path + " (" + std::strerror(errno) + ")");
        return InstanceLock(-1);
    }
    return InstanceLock(file.release());
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    // Closing drops the lock but the file stays. Were it deleted, one copy could hold the old
    // file's lock while another locks a new file of the same name.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace sszek::platform
