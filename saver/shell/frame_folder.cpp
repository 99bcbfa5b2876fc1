#include "shell/frame_folder.h"

#include "printable.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace sszek::shell {

bool isFrameFileName(const std::string& name) {
    static constexpr std::string_view kSuffix = ".png";
    if (name.size() < 8 + kSuffix.size() || !name.ends_with(kSuffix)) return false;
    return std::all_of(name.begin(), name.end() - static_cast<std::ptrdiff_t>(kSuffix.size()),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::string FrameFolderCleanup::summary(const std::string& folder) const {
    if (removed == 0 && leftAlone.empty()) return {};
    std::string line = "sszek: ";
    if (removed > 0)
        line += "removed " + std::to_string(removed) + (removed == 1 ? " frame" : " frames") +
                " of an earlier recording from " + printable(folder);
    else
        line += "recording into " + printable(folder);
    if (!leftAlone.empty()) {
        line += "; left " + std::to_string(leftAlone.size()) + (leftAlone.size() == 1 ? " other file" : " other files") +
                " there: ";
        constexpr std::size_t kNamed = 5;
        for (std::size_t i = 0; i < leftAlone.size() && i < kNamed; ++i)
            line += (i ? ", " : "") + printable(leftAlone[i]);
        if (leftAlone.size() > kNamed) line += ", ...";
    }
    return line;
}

FrameFolderCleanup removeEarlierFrames(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    FrameFolderCleanup result;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return result;
    std::vector<fs::path> frames;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A link or a folder under a frame's name is not one of ours.
        if (isFrameFileName(name) && it->symlink_status(ec).type() == fs::file_type::regular)
            frames.push_back(it->path());
        else
            result.leftAlone.push_back(name);
    }
    if (ec)
        throw std::runtime_error("sszek: cannot read the folder " + printable(folder.string()) +
                                 " for the recording: " + ec.message() + "; choose a folder you can read and write");
    for (const auto& frame : frames) {
        if (!fs::remove(frame, ec) && ec)
            throw std::runtime_error("sszek: cannot remove the earlier frame " + printable(frame.string()) + ": " +
                                     ec.message() + "; remove the old frames yourself or record into another folder");
        ++result.removed;
    }
    std::sort(result.leftAlone.begin(), result.leftAlone.end());
    return result;
}

}  // namespace sszek::shell
