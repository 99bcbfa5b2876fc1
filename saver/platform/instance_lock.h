// One saver per user and display where the display itself cannot arbitrate
// (no X server): an flock held for the life of the process. The kernel drops
// it when the holder dies, so a crash leaves no stale lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sszek::platform {

class InstanceLock {
public:
    // Takes the lock for `displayName` (as currentDisplayName() gives it).
    // nullopt: another copy holds it. When no lock file can be made at all
    // (no usable runtime or home directory) the saver still runs: the result
    // then holds nothing (held() is false) and one line on stderr says so.
    static std::optional<InstanceLock> tryAcquire(std::string_view displayName);

    // As tryAcquire, in a directory of the caller's choosing (tests).
    static std::optional<InstanceLock> tryAcquireIn(const std::string& directory, std::string_view displayName);

    // The directory the lock file lives in: $XDG_RUNTIME_DIR, else $HOME, each
    // only when it is a directory of ours that nobody else can write into (a
    // shared directory such as /tmp would let another user take the lock
    // away). "" when neither can be used.
    static std::string lockDirectory();

    // "sszek-<display>.lock", with every character outside [A-Za-z0-9._-]
    // replaced by '_'.
    static std::string lockFileName(std::string_view displayName);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    bool held() const { return fd_ >= 0; }

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace sszek::platform
