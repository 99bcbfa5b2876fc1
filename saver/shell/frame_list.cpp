/*
 * Reads and writes the list by which a recording knows its own frames. The file is a fixed header
 * line followed by one frame name per line. readFrameList accepts it only with exactly that
 * header; FrameList writes the header as a whole file, then keeps a descriptor open in append
 * mode, through which add puts one line per frame. Problems in starting or reading the list are
 * thrown as complete messages, while add returns its error text to the caller.
 */
#include "shell/frame_list.h"

#include "shell/files.h"
#include "shell/frame_folder.h"
#include "shell/recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace sszek::shell {
namespace {

namespace fs = std::filesystem;

// The first line, which says whose list it is and what it does.
constexpr std::string_view kHeader =
    "sszek frames: written by sszek --record; a later recording into this folder removes the files named here";

std::string errnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string notAList(const fs::path& path, const std::string& why) {
    return "sszek: " + path.string() + " " + why +
           ", so the recording cannot tell its own files; move it away or record into another folder";
}

}  // namespace

std::optional<std::vector<std::string>> readFrameList(const fs::path& folder) {
    const fs::path path = folder / kFrameListName;
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    if (type == fs::file_type::not_found) return std::nullopt;
    // Here the type could not be found out at all, which must not pass for "no list"; ec holds the
    // reason.
    if (type == fs::file_type::none)
        throw std::runtime_error("sszek: cannot look at the list of frames " + path.string() + ": " + ec.message() +
                                 "; choose a folder you can read and write");
    if (type != fs::file_type::regular)
        throw std::runtime_error(notAList(path, "is not a plain file but has the name of sszek's list of frames"));
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        // End of file before any character means an empty file; other failures are reported as
        // read errors, with EIO where errno says nothing.
        if (in.eof()) throw std::runtime_error(notAList(path, "is empty where sszek's list of frames belongs"));
        throw std::runtime_error("sszek: cannot read the list of frames " + path.string() + ": " +
                                 errnoText(errno ? errno : EIO) + "; choose a folder you can read and write");
    }
    if (line != kHeader) throw std::runtime_error(notAList(path, "is not sszek's list of frames"));
    // Lines that are not frame names are dropped. A frame name is digits and ".png", so no entry
    // can hold a path leading out of the folder.
    std::vector<std::string> names;
    // A line cut off by the end of the program names no frame: it is
    // written before its frame is.
    while (std::getline(in, line))
        if (!in.eof() && isFrameFileName(line)) names.push_back(line);
    if (in.bad())
        throw std::runtime_error("sszek: cannot read the list of frames " + path.string() +
                                 "; choose a folder you can read and write");
    return names;
}

FrameList::FrameList(const std::string& folder) : path_(folder + "/" + kFrameListName) {
    const std::string header = std::string(kHeader) + "\n";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(header.data());
    // The header is in place before the file is opened for appending, so every line from add lands
    // after it.
    int error = writeFileWhole(path_, {bytes, header.size()}, Replace::PlainFile);
    if (error == 0) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | files::kAppendFlags);
        if (fd_ < 0) error = errno;
    }
    // An error here means fd_ is still -1, so throwing leaves no descriptor open, though the
    // destructor will not run.
    if (error != 0)
        throw std::runtime_error("sszek: cannot start the recording's list of frames " + path_ + ": " +
                                 errnoText(error) + "; record into a folder you can write to");
}

FrameList::~FrameList() {
    if (fd_ >= 0) ::close(fd_);
}

std::string FrameList::add(const std::string& frameName) {
    // One write, so the line is whole or missing.
    const std::string line = frameName + "\n";
    for (;;) {
        const ssize_t n = ::write(fd_, line.data(), line.size());
        if (n == static_cast<ssize_t>(line.size())) return {};
        // An interrupted call wrote nothing, so repeating it cannot double the line. A short write
        // is not continued but reported as a full disk.
        if (n < 0 && errno == EINTR) continue;
        return errnoText(n < 0 ? errno : ENOSPC);
    }
}

}  // namespace sszek::shell
