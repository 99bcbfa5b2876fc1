// Writes the show played on the virtual clock as PNG frames, one each time
// the picture changes, named by the virtual time in milliseconds. Each frame
// file is complete or absent: it is written under a passing name in the same
// folder and renamed when whole, never over anything this recording did not
// write, and noted in the folder's list of frames before it gets there.
#pragma once

#include "platform/platform.h"
#include "runtime/clock.h"
#include "shell/frame_folder.h"
#include "shell/frame_list.h"
#include "shell/png_encoder.h"

#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace sszek::shell {

// A frame file could not be written: what() is the one line to print,
// reason why (the system's words).
class FrameWriteError : public std::runtime_error {
public:
    FrameWriteError(const std::string& message, std::string why)
        : std::runtime_error(message), reason(std::move(why)) {}
    std::string reason;
};

// What a whole file may take the place of.
enum class Replace {
    Nothing,    // a file, link or folder there stays, and the write fails with EEXIST
    PlainFile,  // a plain file; a link or folder there stays, and the write fails with EEXIST
};

class FrameRecorder {
public:
    // Makes the folder ready (prepareFrameFolder: the frames of the
    // earlier recording there are removed) or creates it, and starts its
    // list of frames. Throws FrameFolderRefused or std::runtime_error with
    // a complete message when it cannot.
    explicit FrameRecorder(std::string directory);

    // Writes the frame unless it is the same as the last one written. Only
    // the pixels inside `changed` may differ from the frame before; without
    // it the whole frame is looked at. Throws FrameWriteError when the file
    // cannot be written or something that is not this recording's is in the
    // way of it.
    void frame(runtime::Millis now, const platform::FrameBuffer& frame);
    void frame(runtime::Millis now, const platform::FrameBuffer& frame, std::span<const platform::PixelRect> changed);
    // Frame files in the folder, each written once or more.
    int framesWritten() const { return written_; }
    const std::string& directory() const { return directory_; }
    // What was taken away before the first frame.
    const FrameFolderCleanup& earlierRecording() const { return earlier_; }

    static std::string frameName(runtime::Millis now);

private:
    std::string directory_;
    FrameFolderCleanup earlier_;
    std::unique_ptr<FrameList> list_;
    PngEncoder encoder_;
    std::string lastName_;  // times only grow: a name comes again only right after itself
    int written_ = 0;
};

// Writes `bytes` to `path` through a new file beside it that is renamed to
// `path` once complete; on failure nothing is left behind, nothing that was
// at `path` is changed and the reason (an errno value) is returned, else 0.
int writeFileWhole(const std::string& path, std::span<const std::uint8_t> bytes, Replace existing = Replace::PlainFile);

}  // namespace sszek::shell
