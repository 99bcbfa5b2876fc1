// Writes the show played on the virtual clock as PNG frames, one each time
// the picture changes, named by the virtual time in milliseconds. Each frame
// file is complete or absent: it is written under a passing name in the same
// folder and renamed when whole.
#pragma once

#include "platform/platform.h"
#include "runtime/clock.h"
#include "shell/png_encoder.h"

#include <span>
#include <stdexcept>
#include <string>

namespace sszek::shell {

// A frame file could not be written: what() is the one line to print,
// reason why (the system's words).
class FrameWriteError : public std::runtime_error {
public:
    FrameWriteError(const std::string& message, std::string why) : std::runtime_error(message), reason(std::move(why)) {}
    std::string reason;
};

class FrameRecorder {
public:
    // Creates the folder if needed; throws std::runtime_error with a
    // complete message when it cannot.
    explicit FrameRecorder(std::string directory);

    // Writes the frame unless it is the same as the last one written. Only
    // the pixels inside `changed` may differ from the frame before; without
    // it the whole frame is looked at. Throws FrameWriteError when the file
    // cannot be written.
    void frame(runtime::Millis now, const platform::FrameBuffer& frame);
    void frame(runtime::Millis now, const platform::FrameBuffer& frame, std::span<const platform::PixelRect> changed);
    int framesWritten() const { return written_; }

    static std::string frameName(runtime::Millis now);

private:
    std::string directory_;
    PngEncoder encoder_;
    int written_ = 0;
};

// Writes `bytes` to `path` through a new file beside it that is renamed over
// `path` once complete; on failure nothing is left behind and the reason
// (strerror's text) is returned, else an empty string.
std::string writeFileWhole(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace sszek::shell
