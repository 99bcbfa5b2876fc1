// Video recordings: frame slots at a fixed rate, the ffmpeg command line, a
// real encode, and the one-line message when ffmpeg is missing.
#include "hosting_support.h"

#include "shell/video_recorder.h"

#include <gtest/gtest.h>

namespace sszek::test {
namespace {

using shell::ffmpegArguments;

// A stand-in for ffmpeg that keeps the raw frames it is sent, and writes its
// output file (named last, after "file:") when its input ends.
std::filesystem::path fakeFfmpeg(const TempDir& dir) {
    const auto script = dir.path() / "fake-ffmpeg";
    std::ofstream(script) << "#!/bin/sh\nfor a; do out=$a; done\ncat > \"$(dirname \"$0\")/frames.raw\"\n"
                             "echo video > \"${out#file:}\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

// A 2x1 frame of one colour, with padding at the end of its row.
struct SolidFrame {
    std::vector<std::uint32_t> pixels;
    platform::FrameBuffer buffer;
    explicit SolidFrame(std::uint32_t colour) : pixels{colour, colour, 0xDEADBEEF} {
        buffer = {reinterpret_cast<std::uint8_t*>(pixels.data()), 2, 1, 12};
    }
};

TEST(VideoRecorder, EachSlotShowsThePictureLastPresentedAtOrBeforeIt) {
    TempDir dir;
    const auto ffmpeg = fakeFfmpeg(dir);
    SolidFrame blue(0x000040), red(0xFF0000), white(0xFFFFFF);
    {
        // 4 frames a second: slots at 0, 250, 500, 750 ms.
        shell::VideoRecorder recorder((dir.path() / "x.mp4").string(), {2, 1}, 4, ffmpeg.string());
        recorder.frame(0, blue.buffer);
        recorder.frame(250, red.buffer);    // exactly on slot 1
        recorder.frame(600, white.buffer);  // between slots 2 and 3
        recorder.frame(610, blue.buffer);   // replaces it before slot 3
        recorder.finish(1000);
        EXPECT_EQ(recorder.framesWritten(), 4);
    }
    const std::string raw = readFile(dir.path() / "frames.raw");
    ASSERT_EQ(raw.size(), 4u * 2 * 4);
    const auto* px = reinterpret_cast<const std::uint32_t*>(raw.data());
    const std::uint32_t expected[] = {0x000040, 0xFF0000, 0xFF0000, 0x000040};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(px[slot * 2], expected[slot]) << "slot " << slot;
        EXPECT_EQ(px[slot * 2 + 1], expected[slot]) << "slot " << slot << ", no row padding";
    }
}

TEST(VideoRecorder, NamesTheOutputAsAPlainFileWhateverItLooksLike) {
    struct Case {
        std::string path;
        const char* format;
    };
    const Case cases[] = {
        {"show.mp4", "mp4"}, {"SHOW.WebM", "webm"}, {"a.b/show.gif", "gif"},
        {"-y.gif", "gif"},   {"http://example.org/x.mp4", "mp4"}, {"pipe:1.webm", "webm"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(shell::isVideoFileName(c.path)) << c.path;
        const auto args = ffmpegArguments(c.path, {640, 480}, 20);
        EXPECT_EQ(args.back(), "file:" + c.path);
        const auto f = std::find(args.begin(), args.end(), "-f");
        const auto outputFormat = std::find(f + 1, args.end(), "-f");
        ASSERT_NE(outputFormat, args.end()) << c.path;
        EXPECT_EQ(*(outputFormat + 1), c.format) << c.path;
    }
    for (const char* folder : {"frames", "frames.d/", "a.gif/b", "movie.mkv"})
        EXPECT_FALSE(shell::isVideoFileName(folder)) << folder;
}

TEST(VideoRecorder, WithoutFfmpegSaysToInstallItInOneLine) {
    TempDir dir;
    for (const char* name : {"show.mp4", "show.webm", "show.gif"}) {
        const auto err = dir.path() / "err";
        // PATH holds no ffmpeg (nor anything else).
        const int status = runWithError({sszekPath(), "--record", (dir.path() / name).string(), "--duration", "1"},
                                        err, {"PATH=" + dir.path().string()});
        EXPECT_EQ(status, 1) << name;
        const std::string message = readFile(err);
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(message.rfind("sszek: ", 0), 0u) << message;
        EXPECT_NE(message.find("install"), std::string::npos) << message;
        EXPECT_NE(message.find("ffmpeg"), std::string::npos) << message;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / name)) << name;
    }
}

// Decodes frame `index` of a video into a screenshot, through ffmpeg.
std::optional<Screenshot> decodeFrame(const std::filesystem::path& video, int index) {
    return parsePpm(capture({"ffmpeg", "-v", "error", "-i", video.string(), "-vf",
                             "select=eq(n\\," + std::to_string(index) + ")", "-frames:v", "1", "-f", "image2pipe",
                             "-c:v", "ppm", "-"}));
}

bool nearlyDarkBlue(std::uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r < 12 && g < 12 && b > 0x38 && b < 0x48;
}

TEST(VideoRecorder, EncodesTheShowAtTheFrameRateAndSizeAsked) {
    ASSERT_TRUE(haveProgram("ffmpeg") && haveProgram("ffprobe")) << "ffmpeg is not installed (apt-get install ffmpeg)";
    TempDir dir;
    struct Case {
        const char* name;
        const char* rate;
        const char* size;
        int frames;
        int width, height;
    };
    for (const Case& c : {Case{"a.mp4", "10", "320x240", 70, 320, 240}, Case{"b.webm", "5", "321x241", 35, 322, 242},
                          Case{"c.gif", "4", "160x120", 28, 160, 120}}) {
        const auto out = dir.path() / c.name;
        const auto err = dir.path() / "err";
        ASSERT_EQ(runWithError({sszekPath(), "--record", out.string(), "--duration", "7", "--rate", c.rate, "--size",
                                c.size, "--scene", "1", "--seed", "2"},
                               err),
                  0)
            << readFile(err);
        const std::string probe = capture({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                           "-show_entries", "stream=width,height,nb_read_frames", "-of",
                                           "csv=p=0", out.string()});
        EXPECT_EQ(probe, std::to_string(c.width) + "," + std::to_string(c.height) + "," + std::to_string(c.frames) +
                             "\n")
            << c.name;
        // Frame 0 is the bare surface; the login scene's text is there at 6 s.
        auto first = decodeFrame(out, 0);
        ASSERT_TRUE(first.has_value()) << c.name;
        EXPECT_TRUE(nearlyDarkBlue(first->pixel(c.width / 2, c.height / 2))) << c.name;
        auto later = decodeFrame(out, c.frames * 6 / 7);
        ASSERT_TRUE(later.has_value()) << c.name;
        int ink = 0;
        for (std::uint32_t p : later->pixels) ink += !nearlyDarkBlue(p);
        EXPECT_GT(ink, 50) << c.name << ": no text at 6 s";
    }
}

}  // namespace
}  // namespace sszek::test
