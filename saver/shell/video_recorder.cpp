/*
 * Turns the presented frames of a show into a video by piping raw pixels to an ffmpeg child
 * process at a fixed rate. The constructor starts the child; each presented frame first fills the
 * slots before its time with the earlier picture, then becomes the current one. Finishing writes
 * the remaining slots, closes the pipe and waits for the exit status, so frames have to come in
 * time order and nothing may follow the finish. A recorder destroyed without finishing stops the
 * child instead.
 */
#include "shell/video_recorder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace sszek::shell {
namespace {

std::string lowerExtension(const std::string& path) {
    // Only a dot after the last slash starts an extension: "/a.b/clip" has none, while
    // "/a/clip.MP4" gives "mp4".
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Whether `program` can be started: a path, or a name found on PATH.
bool findable(const std::string& program) {
    // A name with a slash is not looked up on PATH, the same rule posix_spawnp follows later.
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty PATH entry, as in "/bin::/usr/bin", stands for the current folder.
        if (dir.empty()) dir = ".";
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

}  // namespace

bool isVideoFileName(const std::string& path) {
    const std::string ext = lowerExtension(path);
    return ext == "mp4" || ext == "webm" || ext == "gif";
}

FfmpegMissing::FfmpegMissing()
    : std::runtime_error("sszek: recording a video needs ffmpeg, which is not installed; install it "
                         "(apt-get install ffmpeg) or record PNG frames into a folder instead") {}

std::vector<std::string> ffmpegArguments(const std::string& path, platform::PixelSize size, int fps) {
    // bgr0 is how 0x00RRGGBB pixels lie in little-endian memory, so the picture buffer can be sent
    // unconverted. Raw video carries no header, so size and rate must be told here.
    std::vector<std::string> a = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                  "-f", "rawvideo", "-pixel_format", "bgr0",
                                  "-video_size", std::to_string(size.width) + "x" + std::to_string(size.height),
                                  "-framerate", std::to_string(fps), "-i", "pipe:0"};
    const std::string ext = lowerExtension(path);
    if (ext == "gif") {
        // One palette for the whole show keeps the few colours exact.
        a.insert(a.end(), {"-filter_complex", "[0:v]split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=none",
                           "-loop", "0", "-f", "gif"});
    } else if (ext == "webm") {
        // yuv420p shares colour between 2x2 pixels and needs even sides; a 101x75 picture is
        // padded to 102x76.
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

VideoRecorder::VideoRecorder(const std::string& path, platform::PixelSize size, int fps, const std::string& ffmpeg)
    : path_(path), size_(size), fps_(fps),
      current_(static_cast<std::size_t>(size.width) * size.height, 0) {
    if (!findable(ffmpeg)) throw FfmpegMissing();
    std::vector<std::string> argv = ffmpegArguments(path, size, fps);
    // posix_spawnp looks up args[0], so the caller's program replaces the default name.
    argv[0] = ffmpeg;
    std::vector<char*> args;
    // These pointers lead into the strings of argv, which must stay unchanged until the child is
    // started.
    for (auto& s : argv) args.push_back(s.data());
    args.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps the child from inheriting the write end; holding it, ffmpeg would never
    // see the end of its input. The copy made on standard input lacks the flag and stays open.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("sszek: cannot make a pipe to ffmpeg (") + std::strerror(errno) +
                                 "); free some file descriptors and try again");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    const int rc = posix_spawnp(&child_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    // posix_spawnp returns the error number itself, so rc is examined and not errno.
    if (rc != 0) {
        ::close(fds[1]);
        child_ = -1;
        if (rc == ENOENT) throw FfmpegMissing();
        throw std::runtime_error(std::string("sszek: cannot start ffmpeg (") + std::strerror(rc) +
                                 "); check that it is installed and runs");
    }
    pipe_ = fds[1];
    // A dying ffmpeg must show up as a failed write, not end us silently.
    ::signal(SIGPIPE, SIG_IGN);
}

// Without a completed finish(), also after an exception from it while writing slots, the child is
// terminated first; the wait then reaps it so that no zombie stays.
VideoRecorder::~VideoRecorder() {
    if (!finished_) {
        if (child_ > 0) ::kill(child_, SIGTERM);
        closeAndWait();
    }
}

// A pipe may take only part of a picture, so the loop goes on from where the last write ended; an
// interrupted write is repeated.
void VideoRecorder::writeAll(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(pipe_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw std::runtime_error("sszek: ffmpeg stopped taking frames while recording " + path_ +
                                     "; see its message above, and check the file name and free disk space");
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Writes the current picture into each open slot strictly before t. At 25 fps and t = 80, slots 0
// and 1 (0 and 40 ms) are written; slot 2 falls exactly on 80 and waits for the picture presented
// then.
void VideoRecorder::writeSlotsBefore(runtime::Millis t) {
    // Slot k is shown at k * 1000 / fps ms; integer arithmetic keeps it exact.
    while (slot_ * 1000 < static_cast<long long>(t) * fps_) {
        writeAll(current_.data(), current_.size() * sizeof(std::uint32_t));
        ++slot_;
    }
}

// The slots before now must go out first, since they still show the old picture; copying earlier
// would show the new one too soon.
void VideoRecorder::frame(runtime::Millis now, const platform::FrameBuffer& frame) {
    writeSlotsBefore(now);
    // The video's size is fixed at the start: a larger frame is cropped, and a smaller one leaves
    // the rest of the picture as it was.
    const int w = std::min(frame.width, size_.width);
    const int h = std::min(frame.height, size_.height);
    for (int y = 0; y < h; ++y)
        std::memcpy(current_.data() + static_cast<std::size_t>(y) * size_.width,
                    frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride, static_cast<std::size_t>(w) * 4);
}

int VideoRecorder::closeAndWait() {
    // Closing comes before waiting, because ffmpeg ends only once its input does; the other order
    // would block both.
    if (pipe_ >= 0) {
        ::close(pipe_);
        pipe_ = -1;
    }
    int status = -1;
    if (child_ > 0) {
        int s = 0;
        while (::waitpid(child_, &s, 0) < 0 && errno == EINTR) {
        }
        // An exit by signal is reported the shell's way: SIGTERM, 15, gives 143.
        status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        child_ = -1;
    }
    return status;
}

void VideoRecorder::finish(runtime::Millis end) {
    writeSlotsBefore(end);
    if (slot_ == 0) writeSlotsBefore(1);  // a video has at least one frame
    // Set before the wait, so that a failure status thrown below does not make the destructor stop
    // the child again.
    finished_ = true;
    const int status = closeAndWait();
    if (status != 0)
        throw std::runtime_error("sszek: ffmpeg could not write " + path_ + " (exit status " +
                                 std::to_string(status) + "); see its message above");
}

}  // namespace sszek::shell
