// A folder of recorded frames is the record of one recording: frames left
// from an earlier one are taken away before a new one is written there, and
// nothing else is. Which files are an earlier recording's, only its list of
// frames (frame_list.h) says; a file merely named like a frame may be anyone's.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace sszek::shell {

// Names as the frame recorder gives its frames: the time in milliseconds,
// eight digits or more, then ".png".
bool isFrameFileName(const std::string& name);

// The passing names under which the recorder writes a frame or its list
// before renaming it: ".00005000.png.1234-0.part" (the process, a count).
// Sets `pid` to the process that wrote it.
bool isPassingFileName(const std::string& name, long long& pid);

struct FrameFolderCleanup {
    int removed = 0;                     // frames the earlier recording's list named
    int passingRemoved = 0;              // passing files left by a recording that was killed
    std::vector<std::string> leftAlone;  // names of the other entries, sorted
    // One line for the user, or "" when the folder held nothing.
    std::string summary(const std::string& folder) const;
};

// The folder holds entries named like frames that no recording of ours
// wrote (or links or folders under such names): a new recording could
// replace them, so it does not start. what() is the one line to print.
class FrameFolderRefused : public std::runtime_error {
public:
    FrameFolderRefused(const std::string& message, std::vector<std::string> names)
        : std::runtime_error(message), inTheWay(std::move(names)) {}
    std::vector<std::string> inTheWay;
};

// Makes `folder` ready for a new recording: removes the regular files that
// the earlier recording's list names and the passing files of recordings
// that no longer run, directly inside it; never follows, replaces or
// removes a link. A folder that does not exist is empty. Throws
// FrameFolderRefused, touching nothing, when entries named like frames are
// not in the list (or there is no list), and std::runtime_error with a
// complete message when the folder cannot be read or a frame not removed.
FrameFolderCleanup prepareFrameFolder(const std::filesystem::path& folder);

}  // namespace sszek::shell
