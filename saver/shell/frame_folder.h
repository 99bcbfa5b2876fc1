// A folder of recorded frames is the record of one recording: frames left
// from an earlier one are taken away before a new one is written there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sszek::shell {

// Names as the frame recorder gives its frames: the time in milliseconds,
// eight digits or more, then ".png".
bool isFrameFileName(const std::string& name);

struct FrameFolderCleanup {
    int removed = 0;
    std::vector<std::string> leftAlone;  // names of the other entries, sorted
    // One line for the user, or "" when the folder held nothing.
    std::string summary(const std::string& folder) const;
};

// Removes the regular files named like frames directly inside `folder`
// (none below it, nothing else); a folder that does not exist is empty.
// Throws std::runtime_error with a complete message when a frame cannot be
// removed.
FrameFolderCleanup removeEarlierFrames(const std::filesystem::path& folder);

}  // namespace sszek::shell
