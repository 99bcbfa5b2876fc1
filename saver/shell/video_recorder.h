// Encodes the show played on the virtual clock into a video file through
// ffmpeg, at a fixed frame rate: every frame slot shows the picture as it was
// last presented at or before the slot's time.
#pragma once

#include "platform/platform.h"
#include "runtime/clock.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sszek::shell {

// A file name ending .mp4, .webm or .gif (any case): a video recording.
bool isVideoFileName(const std::string& path);

// The ffmpeg argument vector for a recording of `size` at `fps` into `path`.
// The output is named as a plain file, so that no name the user gives is read
// as an option or a protocol.
std::vector<std::string> ffmpegArguments(const std::string& path, platform::PixelSize size, int fps);

// ffmpeg is not installed: what() is the one line to print.
class FfmpegMissing : public std::runtime_error {
public:
    FfmpegMissing();
};

class VideoRecorder {
public:
    // Starts ffmpeg (found on PATH) with its input on a pipe. Throws
    // FfmpegMissing when there is none, std::runtime_error when it cannot start.
    VideoRecorder(const std::string& path, platform::PixelSize size, int fps,
                  const std::string& ffmpeg = "ffmpeg");
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // A frame presented at virtual time `now`.
    void frame(runtime::Millis now, const platform::FrameBuffer& frame);
    // Writes the frame slots up to `end`, closes the pipe and waits for
    // ffmpeg; throws std::runtime_error when it failed.
    void finish(runtime::Millis end);

    long long framesWritten() const { return slot_; }

private:
    void writeSlotsBefore(runtime::Millis t);
    void writeAll(const void* data, std::size_t size);
    int closeAndWait();

    std::string path_;
    platform::PixelSize size_;
    int fps_;
    pid_t child_ = -1;
    int pipe_ = -1;
    std::vector<std::uint32_t> current_;  // the picture now on screen, packed rows
    long long slot_ = 0;                  // next frame slot to write
    bool finished_ = false;
};

}  // namespace sszek::shell
