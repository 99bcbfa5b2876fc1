// Video recordings on Windows: the Windows build starts no encoder, so a
// video name is refused with a message that says what works instead; a
// folder of PNG frames records the same show.
#include "shell/video_recorder.h"

#include <algorithm>
#include <cctype>

namespace sszek::shell {

bool isVideoFileName(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "mp4" || ext == "webm" || ext == "gif";
}

FfmpegMissing::FfmpegMissing()
    : std::runtime_error(
          "sszek: the Windows build records no videos; record PNG frames into a folder instead "
          "(sszek --record DIR) and encode them with a video tool") {}

VideoRecorder::VideoRecorder(const std::string& path, platform::PixelSize size, int fps, const std::string&)
    : path_(path), size_(size), fps_(fps) {
    throw FfmpegMissing();
}

VideoRecorder::~VideoRecorder() = default;
VideoRecorder::Keep::~Keep() = default;
void VideoRecorder::frame(runtime::Millis, const platform::FrameBuffer&) {}
void VideoRecorder::frame(runtime::Millis, const platform::FrameBuffer&, std::span<const platform::PixelRect>) {}
void VideoRecorder::finish(runtime::Millis) {}

FfmpegProcess::~FfmpegProcess() = default;

}  // namespace sszek::shell
