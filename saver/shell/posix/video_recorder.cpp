#include "shell/video_recorder.h"

#include "printable.h"
#include "runtime/png_file.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

namespace sszek::shell {
namespace {

std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::vector<std::string> rawInput(platform::PixelSize size, int fps) {
    // -xerror: the first error ends ffmpeg (a full disk, say), so that we
    // notice at once instead of encoding on into nothing.
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-xerror", "-y",
            "-f", "rawvideo", "-pixel_format", "bgr0",
            "-video_size", std::to_string(size.width) + "x" + std::to_string(size.height),
            "-framerate", std::to_string(fps), "-i", "pipe:0"};
}

// The passing name of `path`: hidden, beside it, unique to this process,
// with the same extension, which chooses the format.
std::string partialName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + ".partial-" + std::to_string(::getpid()) + "-" + base;
}

}  // namespace

bool isVideoFileName(const std::string& path) {
    const std::string ext = lowerExtension(path);
    return ext == "mp4" || ext == "webm" || ext == "gif";
}

FfmpegMissing::FfmpegMissing()
    : std::runtime_error("sszek: recording a video needs ffmpeg, which is not installed; install it "
                         "(apt-get install ffmpeg) or record PNG frames into a folder instead") {}

std::vector<std::string> ffmpegArguments(const std::string& path, platform::PixelSize size, int fps,
                                         const std::string& gifPalette) {
    std::vector<std::string> a = rawInput(size, fps);
    const std::string ext = lowerExtension(path);
    if (ext == "gif") {
        // One palette for the whole show keeps the few colours exact.
        a.insert(a.end(), {"-i", "file:" + gifPalette, "-filter_complex", "[0:v][1:v]paletteuse=dither=none",
                           "-loop", "0", "-f", "gif"});
    } else if (ext == "webm") {
        a.insert(a.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p",
                           "-b:v", "0", "-crf", "32", "-deadline", "good", "-cpu-used", "4", "-f", "webm"});
    } else {
        a.insert(a.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                           "-crf", "20", "-movflags", "+faststart", "-f", "mp4"});
    }
    // "file:" makes ffmpeg take the name as it is: no "-x" option, no
    // "http:" or "pipe:" protocol hidden in it.
    a.push_back("file:" + path);
    return a;
}

std::vector<std::string> paletteArguments(const std::string& palette, platform::PixelSize size, int fps) {
    std::vector<std::string> a = rawInput(size, fps);
    a.insert(a.end(), {"-vf", "palettegen=stats_mode=full", "-frames:v", "1", "-update", "1", "-f", "image2",
                       "file:" + palette});
    return a;
}

VideoRecorder::Keep::~Keep() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

VideoRecorder::VideoRecorder(const std::string& path, platform::PixelSize size, int fps, const std::string& ffmpeg)
    : path_(path), partial_(partialName(path)), size_(size), fps_(fps), program_(ffmpeg),
      current_(static_cast<std::size_t>(size.width) * size.height, 0) {
    std::vector<std::string> argv;
    if (lowerExtension(path) == "gif") {
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        std::string pattern = (temp / "sszek-gif-XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data()))
            throw std::runtime_error("sszek: cannot make a temporary folder for the GIF's frames (" +
                                     (ec ? ec.message() : std::string(std::strerror(errno))) +
                                     "); set TMPDIR to a folder you can write to");
        keep_.emplace().folder = pattern;
        kept_ = std::make_unique<FrameRecorder>((keep_->folder / "frames").string());
        argv = paletteArguments((keep_->folder / "palette.png").string(), size, fps);
    } else {
        argv = ffmpegArguments(partial_, size, fps);
    }
    argv[0] = program_;
    ffmpeg_ = std::make_unique<FfmpegProcess>(argv);
}

VideoRecorder::~VideoRecorder() {
    if (finished_) return;
    ffmpeg_.reset();  // asks it to end and waits
    ::unlink(partial_.c_str());
}

void VideoRecorder::fail(const std::string& what) {
    finished_ = true;
    // Its file is removed, so it need not finish encoding what it holds.
    const int status = ffmpeg_ ? ffmpeg_->abandon() : -1;
    std::string words = ffmpeg_ ? ffmpeg_->lastWords() : std::string();
    // It names the file it writes; the user knows it by the name asked for.
    for (const std::string& name : {"file:" + partial_, partial_})
        for (auto at = words.find(name); at != std::string::npos; at = words.find(name, at + path_.size()))
            words.replace(at, name.size(), path_);
    ffmpeg_.reset();
    ::unlink(partial_.c_str());
    std::string message = "sszek: ffmpeg " + what + " " + printable(path_);
    if (!words.empty())
        message += ": " + printable(words);
    else if (status > 128)
        message += " (it was ended by signal " + std::to_string(status - 128) + ")";
    else if (status >= 0)
        message += " (exit status " + std::to_string(status) + ")";
    throw std::runtime_error(message + "; check the file name and the free space");
}

void VideoRecorder::send(const std::vector<std::uint32_t>& picture) {
    if (!ffmpeg_->write(picture.data(), picture.size() * sizeof(std::uint32_t)))
        fail(kept_ ? "stopped taking frames while making the palette for" : "stopped taking frames for");
}

void VideoRecorder::writeSlotsBefore(runtime::Millis t) {
    // Slot k is shown at k * 1000 / fps ms; integer arithmetic keeps it exact.
    while (slot_ * 1000 < static_cast<long long>(t) * fps_) {
        send(current_);
        ++slot_;
    }
}

void VideoRecorder::frame(runtime::Millis now, const platform::FrameBuffer& frame) {
    writeSlotsBefore(now);
    const int w = std::min(frame.width, size_.width);
    const int h = std::min(frame.height, size_.height);
    for (int y = 0; y < h; ++y)
        std::memcpy(current_.data() + static_cast<std::size_t>(y) * size_.width,
                    frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride, static_cast<std::size_t>(w) * 4);
    if (kept_) {
        const int before = kept_->framesWritten();
        const platform::FrameBuffer packed{reinterpret_cast<std::uint8_t*>(current_.data()), size_.width,
                                           size_.height, size_.width * 4};
        try {
            kept_->frame(now, packed);
        } catch (const FrameWriteError& e) {
            throw std::runtime_error("sszek: cannot keep the GIF's frames in " + printable(keep_->folder.string()) +
                                     ": " + e.reason + "; free some space there, or set TMPDIR to a folder with room");
        }
        if (kept_->framesWritten() != before && (keptTimes_.empty() || keptTimes_.back() != now))
            keptTimes_.push_back(now);
    }
}

void VideoRecorder::encodeGif() {
    const std::string palette = (keep_->folder / "palette.png").string();
    std::vector<std::string> argv = ffmpegArguments(partial_, size_, fps_, palette);
    argv[0] = program_;
    ffmpeg_ = std::make_unique<FfmpegProcess>(argv);
    // The same slots again, from the kept frames.
    std::vector<std::uint32_t> picture(current_.size(), 0);
    std::size_t next = 0;
    for (long long k = 0; k < slot_; ++k) {
        std::size_t shown = next;
        while (shown < keptTimes_.size() && static_cast<long long>(keptTimes_[shown]) * fps_ <= k * 1000) ++shown;
        if (shown != next) {
            const std::string file = (keep_->folder / "frames" / FrameRecorder::frameName(keptTimes_[shown - 1])).string();
            std::optional<platform::Image> kept;
            try {
                kept = runtime::readPngFile(file);
            } catch (const std::runtime_error&) {
                kept.reset();
            }
            if (!kept || kept->width != size_.width || kept->height != size_.height)
                throw std::runtime_error("sszek: a kept frame of the GIF could not be read back from " +
                                         printable(file) + "; check the free space in the temporary folder (TMPDIR)");
            picture = std::move(kept->pixels);
            next = shown;
        }
        send(picture);
    }
}

void VideoRecorder::finish(runtime::Millis end) {
    writeSlotsBefore(end);
    if (slot_ == 0) writeSlotsBefore(1);  // a video has at least one frame
    int status = ffmpeg_->finish();
    if (status != 0) fail(kept_ ? "could not make the palette for" : "could not write");
    if (kept_) {
        kept_.reset();  // the frames stay in the folder for the second pass
        encodeGif();
        status = ffmpeg_->finish();
        if (status != 0) fail("could not write");
    }
    finished_ = true;
    ffmpeg_.reset();
    if (std::rename(partial_.c_str(), path_.c_str()) != 0) {
        const std::string why = std::error_code(errno, std::generic_category()).message();
        ::unlink(partial_.c_str());
        throw std::runtime_error("sszek: cannot name the video " + printable(path_) + ": " + why +
                                 "; choose a file name you can write to");
    }
}

}  // namespace sszek::shell
