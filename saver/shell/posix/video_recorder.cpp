#include "shell/video_recorder.h"

#include "printable.h"
#include "runtime/png_file.h"
#include "shell/matroska_frames.h"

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

// -xerror: the first error ends ffmpeg (a full disk, say), so that we
// notice at once instead of encoding on into nothing.
std::vector<std::string> ffmpegStart() {
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-xerror", "-y"};
}

std::vector<std::string> rawInput(platform::PixelSize size, int fps) {
    std::vector<std::string> a = ffmpegStart();
    a.insert(a.end(), {"-f", "rawvideo", "-pixel_format", "bgr0", "-video_size",
                       std::to_string(size.width) + "x" + std::to_string(size.height), "-framerate",
                       std::to_string(fps), "-i", "pipe:0"});
    return a;
}

// The changed frames with their times. The output keeps them as they come
// (vfr), on the grid of the frame rate.
std::vector<std::string> timedInput(int fps) {
    std::vector<std::string> a = ffmpegStart();
    a.insert(a.end(), {"-f", "matroska", "-i", "pipe:0", "-fps_mode", "vfr", "-r", std::to_string(fps)});
    return a;
}

// Left to itself the encoder takes a thread per core, and a picture or more
// in flight for each: close to a gigabyte at 1920x1080 on sixteen cores. The
// show's frames are mostly still and alike, so a few threads keep up.
constexpr int kEncoderThreads = 4;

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
    : std::runtime_error(
          "sszek: recording a video needs ffmpeg, which is not installed; install it "
          "(apt-get install ffmpeg) or record PNG frames into a folder instead") {}

std::vector<std::string> ffmpegArguments(const std::string& path, platform::PixelSize size, int fps,
                                         const std::string& gifPalette) {
    const std::string ext = lowerExtension(path);
    std::vector<std::string> a = ext == "gif" ? rawInput(size, fps) : timedInput(fps);
    const std::string threads = std::to_string(kEncoderThreads);
    if (ext == "gif") {
        // One palette for the whole show keeps the few colours exact.
        a.insert(a.end(), {"-i", "file:" + gifPalette, "-filter_complex", "[0:v][1:v]paletteuse=dither=none", "-loop",
                           "0", "-f", "gif"});
    } else if (ext == "webm") {
        a.insert(a.end(), {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-b:v", "0", "-crf", "32", "-deadline", "good",
                           "-cpu-used", "4", "-threads", threads, "-f", "webm"});
    } else {
        // The fastest of the encoder's ways: at this quality its pictures are
        // as close to the show as the slower ones', at a few times the bytes
        // (still under 1 MB a minute at 1920x1080), and its memory stays low.
        a.insert(a.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-crf", "20", "-threads",
                           threads, "-movflags", "+faststart", "-f", "mp4"});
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
    : path_(path),
      partial_(partialName(path)),
      size_(size),
      fps_(fps),
      program_(ffmpeg),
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
    if (!kept_) {
        yuv_.emplace(size);
        const std::string header = matroskaHeader(yuv_->width(), yuv_->height(), "I420");
        if (!ffmpeg_->write(header.data(), header.size())) fail("stopped taking frames for");
    }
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
    if (kept_) {
        while (slot_ * 1000 < static_cast<long long>(t) * fps_) {
            send(current_);
            ++slot_;
        }
        return;
    }
    // Every slot from here to t shows the picture now on screen: it goes
    // once, for the first of them, if it is not the one sent last.
    const long long next = (static_cast<long long>(t) * fps_ + 999) / 1000;
    if (next <= slot_) return;
    if (changedSinceSent()) sendSlot(slot_);
    slot_ = next;
}

bool VideoRecorder::changedSinceSent() {
    if (sentSlot_ < 0) {
        lastSent_ = current_;
        yuv_->update(current_, {0, 0, size_.width, size_.height});
        dirty_.clear();
        return true;
    }
    bool changed = false;
    for (const platform::PixelRect& r : dirty_) {
        bool differs = false;
        for (int y = r.y; y < r.y + r.height; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * size_.width + r.x;
            const std::size_t bytes = static_cast<std::size_t>(r.width) * 4;
            if (std::memcmp(current_.data() + at, lastSent_.data() + at, bytes) == 0) continue;
            std::memcpy(lastSent_.data() + at, current_.data() + at, bytes);
            differs = true;
        }
        if (differs) yuv_->update(lastSent_, r);
        changed = changed || differs;
    }
    dirty_.clear();
    return changed;
}

void VideoRecorder::sendSlot(long long slot) {
    // Rounded down to the millisecond, so each picture is on screen at the
    // very time of its slot.
    const std::span<const std::uint8_t> picture = yuv_->bytes();
    const std::string start = matroskaFrameStart(slot * 1000 / fps_, picture.size());
    if (!ffmpeg_->write(start.data(), start.size()) || !ffmpeg_->write(picture.data(), picture.size()))
        fail("stopped taking frames for");
    sentSlot_ = slot;
    ++sent_;
}

void VideoRecorder::frame(runtime::Millis now, const platform::FrameBuffer& frame) {
    const platform::PixelRect whole{0, 0, frame.width, frame.height};
    this->frame(now, frame, std::span(&whole, 1));
}

void VideoRecorder::frame(runtime::Millis now, const platform::FrameBuffer& frame,
                          std::span<const platform::PixelRect> changed) {
    writeSlotsBefore(now);
    const int w = std::min(frame.width, size_.width);
    const int h = std::min(frame.height, size_.height);
    for (platform::PixelRect r : changed) {
        const int x0 = std::clamp(r.x, 0, w), x1 = std::clamp(r.x + r.width, 0, w);
        const int y0 = std::clamp(r.y, 0, h), y1 = std::clamp(r.y + r.height, 0, h);
        if (x1 <= x0 || y1 <= y0) continue;
        for (int y = y0; y < y1; ++y)
            std::memcpy(current_.data() + static_cast<std::size_t>(y) * size_.width + x0,
                        frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride + x0 * 4,
                        static_cast<std::size_t>(x1 - x0) * 4);
        if (!kept_) dirty_.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    if (kept_) {
        const int before = kept_->framesWritten();
        const platform::FrameBuffer packed{reinterpret_cast<std::uint8_t*>(current_.data()), size_.width, size_.height,
                                           size_.width * 4};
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
            const std::string file =
                (keep_->folder / "frames" / FrameRecorder::frameName(keptTimes_[shown - 1])).string();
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
    // The last slot's picture again, so the video lasts to the end.
    if (!kept_ && sentSlot_ < slot_ - 1) sendSlot(slot_ - 1);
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
