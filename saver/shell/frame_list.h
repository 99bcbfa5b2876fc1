// The list a recording keeps in its folder of the frames it wrote there, so
// that the next recording into that folder removes those and nothing of
// anyone else's. It is started whole (a new file renamed over the earlier
// list) and grows by one line per frame, appended before that frame is put
// in place: however the program ends, SIGKILL included, the list names
// every frame in the folder (and at worst one that never got there).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sszek::shell {

// Hidden, so that a listing or a "*.png" of the folder shows the frames only.
inline constexpr char kFrameListName[] = ".sszek-frames";

// The frame names an earlier recording's list holds in `folder`; nullopt
// when there is none. Throws std::runtime_error with a complete message when
// something else has the list's name (a link, a folder, another file) or it
// cannot be read.
std::optional<std::vector<std::string>> readFrameList(const std::filesystem::path& folder);

class FrameList {
public:
    // Starts a new, empty list in `folder` (which exists), in place of an
    // earlier one. Throws std::runtime_error with a complete message.
    explicit FrameList(const std::string& folder);
    ~FrameList();
    FrameList(const FrameList&) = delete;
    FrameList& operator=(const FrameList&) = delete;

    // Notes a frame about to be written; returns why it could not be noted
    // (strerror's text), else an empty string.
    std::string add(const std::string& frameName);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace sszek::shell
