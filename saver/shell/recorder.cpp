/*
 * Turns a run of pictures into PNG files in one folder, skipping those the encoder finds
 * unchanged. For a new time the name goes into the folder's list first, then writeFileWhole puts
 * the encoded bytes in place through a temporary file and a rename. Write errors come back as
 * errno values, which frame() turns into FrameWriteError with a message for the user. The last
 * name and the count advance only after a successful write, since they decide what the next
 * picture may replace.
 */
#include "shell/recorder.h"

#include "printable.h"

#include <fcntl.h>
#include <unistd.h>
#include "shell/files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace sszek::shell {
namespace {

namespace fs = std::filesystem;

std::string errnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

// What stands at `path` instead of a frame of this recording, for the user:
// "a folder", "a symbolic link"; empty when nothing does.
std::string whatIsInTheWay(const std::string& path) {
    std::error_code ec;
    switch (fs::symlink_status(path, ec).type()) {
    case fs::file_type::not_found:
    // A failed lookup gives none too, so the caller then falls back to the system's own error
    // text.
    case fs::file_type::none: return "";
    case fs::file_type::directory: return "a folder";
    case fs::file_type::symlink: return "a symbolic link";
    case fs::file_type::regular: return "a file this recording did not write";
    default: return "something that is not a plain file";
    }
}

}  // namespace

// directory_ is declared before earlier_ and so is set first; the old frames are cleared before
// the folder is created and the new list begins.
FrameRecorder::FrameRecorder(std::string directory)
    : directory_(std::move(directory)), earlier_(prepareFrameFolder(directory_)) {
    std::error_code ec;
    fs::create_directories(directory_, ec);
    if (ec || !fs::is_directory(directory_))
        throw std::runtime_error("sszek: cannot create the folder " + printable(directory_) + " for the recording: " +
                                 (ec ? ec.message() : errnoText(ENOTDIR)) + "; choose a folder you can write to");
    list_ = std::make_unique<FrameList>(directory_);
}

std::string FrameRecorder::frameName(runtime::Millis now) {
    char name[32];
    // 1500 ms gives "00001500.png". The zeros keep names in time order up to eight digits; longer
    // times widen the name and still fit the buffer.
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
    const std::string name = frameName(now);
    const std::string path = directory_ + "/" + name;
    // A second picture at the same moment replaces the first; any other
    // name is new, and whatever is there is not this recording's.
    const bool again = name == lastName_;
    if (!again) {
        const std::string why = list_->add(name);
        if (!why.empty())
            throw FrameWriteError("sszek: cannot note the frame " + printable(path) + " in the recording's list " +
                                      printable(list_->path()) + ": " + why +
                                      "; free some space or record into a folder you can write to",
                                  why);
    }
    // Two different pictures at 40 ms both go to 00000040.png: the first must find the name free,
    // the second may replace it, and written_ grows by one only.
    const int error = writeFileWhole(path, encoder_.file(), again ? Replace::PlainFile : Replace::Nothing);
    if (error != 0) {
        // EEXIST can also mean that no temporary name was free; with nothing standing at the path,
        // the general message below is used.
        const std::string obstacle = error == EEXIST || error == EISDIR ? whatIsInTheWay(path) : "";
        if (!obstacle.empty())
            throw FrameWriteError("sszek: " + obstacle + " is in the way of the frame " + printable(path) +
                                      ", and the recording does not replace it; move it away or record into "
                                      "another folder",
                                  errnoText(EEXIST));
        const std::string why = errnoText(error);
        throw FrameWriteError("sszek: cannot write the frame " + printable(path) + ": " + why +
                                  "; free some space or record into a folder you can write to",
                              why);
    }
    if (!again) ++written_;
    lastName_ = name;
}

namespace {

// Whether the rename may go ahead over what is at `path`.
int mayReplace(const std::string& path, Replace existing) {
    if (existing == Replace::Nothing) return 0;  // the rename itself refuses
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    // The link itself is looked at, not its target, so a symbolic link is refused; so is a path
    // whose lookup fails.
    return type == fs::file_type::not_found || type == fs::file_type::regular ? 0 : EEXIST;
}

}  // namespace

int writeFileWhole(const std::string& path, std::span<const std::uint8_t> bytes, Replace existing) {
    // Hidden, and unique to this process and call: two recordings into one
    // folder never share a passing name.
    static std::atomic<unsigned> counter{0};
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const int error = mayReplace(path, existing)) return error;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
        // O_EXCL makes a leftover of the same name fail with EEXIST, and the next attempt takes a
        // new counter value; other errors end the search at once.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | files::kNewFileFlags, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write may take only part of the bytes, so the loop goes on from there; one that takes
        // none counts as a full disk, or the loop would never end.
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
    // The temporary file is in the target's own folder, so the rename normally stays within one
    // file system and the whole file appears in one step.
    if (error == 0) error = files::moveFile(temp, path, existing == Replace::PlainFile);
    if (error != 0) {
        ::unlink(temp.c_str());
        // The code was saved before unlink, which may change errno.
        return error;
    }
    return 0;
}

}  // namespace sszek::shell
