// Encodes the show played on the virtual clock into a video file through
// ffmpeg, at a fixed frame rate: every frame slot shows the picture as it was
// last presented at or before the slot's time. An MP4 or WebM is sent only
// the slots whose picture changed, each with its time (the show stands still
// for most of them), and the last slot, so the video lasts as long; the
// encoder works per change, and the player shows each picture until the
// next. The file is written under a passing name beside the one asked for
// and renamed when complete, so a failed recording leaves nothing (and an
// earlier file of that name as it was).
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
#include "shell/yuv_picture.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace sszek::shell {

// A file name ending .mp4, .webm or .gif (any case): a video recording.
bool isVideoFileName(const std::string& path);

// The ffmpeg argument vector that encodes frames of `size` at `fps` from its
// standard input into `path`: for a GIF raw frames, one per slot, with its
// palette from the file `gifPalette`; otherwise the changed frames with their
// times (matroska_frames.h). The output is named as a plain file, so that no name the user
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
    VideoRecorder(const std::string& path, platform::PixelSize size, int fps, const std::string& ffmpeg = "ffmpeg");
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // A frame presented at virtual time `now`; only the pixels inside
    // `changed` may differ from the frame before (without it, any may).
    // Throws std::runtime_error with ffmpeg's last words when it stopped
    // taking frames.
    void frame(runtime::Millis now, const platform::FrameBuffer& frame);
    void frame(runtime::Millis now, const platform::FrameBuffer& frame, std::span<const platform::PixelRect> changed);
    // Writes the frame slots up to `end`, closes the pipe and waits for
    // ffmpeg, then names the file; throws std::runtime_error when it failed.
    void finish(runtime::Millis end);

    // The frames the video holds so far.
    long long framesWritten() const { return kept_ ? slot_ : sent_; }

private:
    void writeSlotsBefore(runtime::Millis t);
    bool changedSinceSent();
    void sendSlot(long long slot);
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

    // The changed frames: the picture last sent, as sent, what may differ
    // from it since, and the slot it was sent for.
    std::vector<std::uint32_t> lastSent_;
    std::optional<YuvPicture> yuv_;
    std::vector<platform::PixelRect> dirty_;
    long long sentSlot_ = -1;
    long long sent_ = 0;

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
