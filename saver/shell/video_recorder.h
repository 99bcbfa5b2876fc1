// Encodes the show played on the virtual clock into a video file through
// ffmpeg, at a fixed frame rate: every frame slot shows the picture as it was
// last presented at or before the slot's time. The file is written under a
// passing name beside the one asked for and renamed when complete, so a
// failed recording leaves nothing (and an earlier file of that name as it
// was).
//
// A GIF takes one palette for the whole show, which is known only at its
// end; rather than have ffmpeg hold every frame until then, the changed
// frames are kept as PNG files in a temporary folder while ffmpeg makes the
// palette, and are played to it again to be encoded. Memory stays the same
// whatever the length.
#pragma once

#include "platform/platform.h"
#include "runtime/clock.h"
#include "shell/ffmpeg_process.h"
#include "shell/recorder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sszek::shell {

// A file name ending .mp4, .webm or .gif (any case): a video recording.
bool isVideoFileName(const std::string& path);

// The ffmpeg argument vector that encodes raw frames of `size` at `fps` from
// its standard input into `path`; a GIF also reads its palette from the file
// `gifPalette`. The output is named as a plain file, so that no name the user
// gives is read as an option or a protocol.
std::vector<std::string> ffmpegArguments(const std::string& path, platform::PixelSize size, int fps,
                                         const std::string& gifPalette = {});
// The ffmpeg argument vector that makes the one palette of a GIF from every
// frame it is sent, into the PNG file `palette`.
std::vector<std::string> paletteArguments(const std::string& palette, platform::PixelSize size, int fps);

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

    // A frame presented at virtual time `now`. Throws std::runtime_error with
    // ffmpeg's last words when it stopped taking frames.
    void frame(runtime::Millis now, const platform::FrameBuffer& frame);
    // Writes the frame slots up to `end`, closes the pipe and waits for
    // ffmpeg, then names the file; throws std::runtime_error when it failed.
    void finish(runtime::Millis end);

    long long framesWritten() const { return slot_; }

private:
    void writeSlotsBefore(runtime::Millis t);
    void send(const std::vector<std::uint32_t>& picture);
    [[noreturn]] void fail(const std::string& what);
    void encodeGif();

    std::string path_;
    std::string partial_;  // the file ffmpeg writes, renamed to path_ at the end
    platform::PixelSize size_;
    int fps_;
    std::string program_;
    std::unique_ptr<FfmpegProcess> ffmpeg_;
    std::vector<std::uint32_t> current_;  // the picture now on screen, packed rows
    long long slot_ = 0;                  // next frame slot to write
    bool finished_ = false;

    // A GIF's first pass: its frames as they changed, and their times.
    struct Keep {
        std::filesystem::path folder;
        ~Keep();
    };
    std::optional<Keep> keep_;
    std::unique_ptr<FrameRecorder> kept_;
    std::vector<runtime::Millis> keptTimes_;
};

}  // namespace sszek::shell
