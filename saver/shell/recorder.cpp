#include "shell/recorder.h"

#include "printable.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace sszek::shell {

FrameRecorder::FrameRecorder(std::string directory) : directory_(std::move(directory)) {
    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    if (ec || !std::filesystem::is_directory(directory_))
        throw std::runtime_error("sszek: cannot create the folder " + printable(directory_) +
                                 " for the recording: " + ec.message() + "; choose a folder you can write to");
}

std::string FrameRecorder::frameName(runtime::Millis now) {
    char name[32];
    std::snprintf(name, sizeof name, "%08lld.png", static_cast<long long>(now));
    return name;
}

void FrameRecorder::frame(runtime::Millis now, const platform::FrameBuffer& frame) {
    const platform::PixelRect whole{0, 0, frame.width, frame.height};
    this->frame(now, frame, std::span(&whole, 1));
}

void FrameRecorder::frame(runtime::Millis now, const platform::FrameBuffer& frame,
                          std::span<const platform::PixelRect> changed) {
    if (!encoder_.update(frame, changed)) return;
    const std::string path = directory_ + "/" + frameName(now);
    const std::string why = writeFileWhole(path, encoder_.file());
    if (!why.empty())
        throw FrameWriteError("sszek: cannot write the frame " + printable(path) + ": " + why +
                                  "; free some space or record into a folder you can write to",
                              why);
    ++written_;
}

namespace {

std::string errnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

#ifdef _WIN32
// The bytes as they are, and no handle left to programs started later.
constexpr int kNewFileFlags = O_BINARY | O_NOINHERIT;

// Windows' rename refuses to replace a file; this one replaces it whole.
int replaceFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}
#else
constexpr int kNewFileFlags = O_CLOEXEC;
int replaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()); }
#endif

}  // namespace

std::string writeFileWhole(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Hidden, and unique to this process and call: two recordings into one
    // folder never share a passing name.
    static std::atomic<unsigned> counter{0};
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | kNewFileFlags, 0666);
        if (fd < 0 && errno != EEXIST) return errnoText(errno);
    }
    if (fd < 0) return errnoText(EEXIST);
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // close reports what a network or delayed-allocation file system could
    // not write.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && replaceFile(temp, path) != 0) error = errno ? errno : EACCES;
    if (error != 0) {
        ::unlink(temp.c_str());
        return errnoText(error);
    }
    return {};
}

}  // namespace sszek::shell
