/*
 * Clears an earlier recording's frames out of a folder and words the result for the user.
 * prepareFrameFolder reads the folder's list first, then sorts the entries by name and type into
 * frames to remove, passing files to remove, names that block the recording and names left alone.
 * Removal starts only once the whole folder has been read and nothing blocks. The two name tests
 * judge spelling alone; ownership comes from the list for frames, and for passing files from their
 * process no longer running.
 */
#include "shell/frame_folder.h"

#include "shell/frame_list.h"

#include "printable.h"
#include "shell/files.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <system_error>
#include <type_traits>

namespace sszek::shell {
namespace {

namespace fs = std::filesystem;

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string kindOf(fs::file_type type) {
    switch (type) {
    case fs::file_type::regular: return "";
    case fs::file_type::symlink: return " (a symbolic link)";
    case fs::file_type::directory: return " (a folder)";
    default: return " (not a plain file)";
    }
}

// "a, b, c" of the first few, then how many more.
std::string someOf(const std::vector<std::string>& names) {
    // Keeps the message to one readable line: seven names give the first five, then " and 2 more".
    constexpr std::size_t kNamed = 5;
    std::string line;
    for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) line += (i ? ", " : "") + printable(names[i]);
    if (names.size() > kNamed) line += " and " + std::to_string(names.size() - kNamed) + " more";
    return line;
}

}  // namespace

bool isFrameFileName(const std::string& name) {
    static constexpr std::string_view kSuffix = ".png";
    // At least 12 characters: "00005000.png" passes, "5000.png" does not.
    if (name.size() < 8 + kSuffix.size() || !name.ends_with(kSuffix)) return false;
    return allDigits(std::string_view(name).substr(0, name.size() - kSuffix.size()));
}

bool isPassingFileName(const std::string& name, long long& pid) {
    // "." + the file's name + "." + process + "-" + count + ".part"
    static constexpr std::string_view kSuffix = ".part";
    if (name.size() < 2 || name[0] != '.' || !name.ends_with(kSuffix)) return false;
    // For ".00005000.png.1234-0.part" this leaves "00005000.png.1234-0". It is taken apart from
    // the right, because the file's own name contains dots too: the last dash ends the process,
    // and the last dot before it ends the file name.
    const std::string_view inner = std::string_view(name).substr(1, name.size() - 1 - kSuffix.size());
    const auto dash = inner.rfind('-');
    if (dash == std::string_view::npos || !allDigits(inner.substr(dash + 1))) return false;
    const auto dot = inner.rfind('.', dash);
    if (dot == std::string_view::npos) return false;
    const std::string_view process = inner.substr(dot + 1, dash - dot - 1);
    const std::string file(inner.substr(0, dot));
    // Eighteen digits always fit a long long, and allDigits refuses an empty string, so stoll
    // below cannot throw. pid is written only when the whole name matches.
    if (!allDigits(process) || process.size() > 18 || (!isFrameFileName(file) && file != kFrameListName)) return false;
    pid = std::stoll(std::string(process));
    return true;
}

std::string FrameFolderCleanup::summary(const std::string& folder) const {
    // Empty when there is nothing to tell. With one frame and two passing files removed the line
    // says "removed 1 frame and 2 unfinished frame files"; with only other files present it starts
    // with "recording into".
    if (removed == 0 && passingRemoved == 0 && leftAlone.empty()) return {};
    std::string line = "sszek: ";
    if (removed > 0 || passingRemoved > 0) {
        line += "removed ";
        if (removed > 0) line += std::to_string(removed) + (removed == 1 ? " frame" : " frames");
        if (removed > 0 && passingRemoved > 0) line += " and ";
        if (passingRemoved > 0)
            line += std::to_string(passingRemoved) +
                    (passingRemoved == 1 ? " unfinished frame file" : " unfinished frame files");
        line += " of an earlier recording from " + printable(folder);
    } else {
        line += "recording into " + printable(folder);
    }
    if (!leftAlone.empty())
        line += "; left " + std::to_string(leftAlone.size()) +
                (leftAlone.size() == 1 ? " other file" : " other files") + " there: " + someOf(leftAlone);
    return line;
}

FrameFolderCleanup prepareFrameFolder(const fs::path& folder) {
    FrameFolderCleanup result;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return result;
    // A list that cannot be trusted throws here, before anything is removed. Without a list `ours`
    // stays empty, so every entry named like a frame blocks the recording.
    const auto listed = readFrameList(folder);
    const std::set<std::string> ours =
        listed ? std::set<std::string>(listed->begin(), listed->end()) : std::set<std::string>();
    // Paths are gathered first and removed after the loop, so that a refusal touches nothing and
    // the folder does not change while it is being read.
    std::vector<fs::path> frames, passing;
    std::vector<std::string> inTheWay;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The list is neither removed nor reported. If a removal below fails, it still names the
        // frames that remain, so a later try can recognise them.
        if (name == kFrameListName) continue;
        // Only what lstat calls a plain file is ever ours: a link is not
        // followed, so neither it nor what it points to is touched.
        std::error_code typeError;
        const fs::file_type type = it->symlink_status(typeError).type();
        long long pid = 0;
        if (isFrameFileName(name)) {
            if (type == fs::file_type::regular && ours.count(name))
                frames.push_back(it->path());
            else
                inTheWay.push_back(name + kindOf(type));
        } else if (type == fs::file_type::regular && isPassingFileName(name, pid) && !files::processRuns(pid)) {
            passing.push_back(it->path());
        } else {
            result.leftAlone.push_back(name);
        }
    }
    // An error while opening or advancing the iterator only ends the loop, so it has to be checked
    // here, or a half-read folder would pass for a complete one.
    if (ec)
        throw std::runtime_error("sszek: cannot read the folder " + printable(folder.string()) +
                                 " for the recording: " + ec.message() + "; choose a folder you can read and write");
    if (!inTheWay.empty()) {
        std::sort(inTheWay.begin(), inTheWay.end());
        const std::string message =
            "sszek: cannot record into " + printable(folder.string()) + ": it holds " +
            (inTheWay.size() == 1 ? "an entry named like a frame"
                                  : std::to_string(inTheWay.size()) + " entries named like frames") +
            " that no earlier recording of sszek listed there: " + someOf(inTheWay) +
            (inTheWay.size() == 1 ? "; move it away" : "; move them away") + " or record into another folder";
        throw FrameFolderRefused(message, std::move(inTheWay));
    }
    for (const auto& frame : frames) {
        // remove returns false without an error when the frame is already gone; that is no
        // failure, and the frame still counts as removed.
        if (!fs::remove(frame, ec) && ec)
            throw std::runtime_error("sszek: cannot remove the earlier frame " + printable(frame.string()) + ": " +
                                     ec.message() + "; remove the old frames yourself or record into another folder");
        ++result.removed;
    }
    // A passing file that has gone meanwhile was another recording's, done.
    for (const auto& file : passing)
        if (fs::remove(file, ec)) ++result.passingRemoved;
    // Directory order is unspecified; sorting keeps the summary the same from run to run.
    std::sort(result.leftAlone.begin(), result.leftAlone.end());
    return result;
}

}  // namespace sszek::shell
