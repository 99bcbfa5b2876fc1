// Video recordings: frame slots at a fixed rate, the ffmpeg command line, a
// real encode, and the one-line message when ffmpeg is missing.
#include "hosting_support.h"

#include "shell/picture_file.h"
#include "shell/video_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <map>

namespace sszek::test {
namespace {

using shell::ffmpegArguments;

// A stand-in for ffmpeg that keeps the stream it is sent, and writes its
// output file (named last, after "file:") when its input ends.
std::filesystem::path fakeFfmpeg(const TempDir& dir) {
    const auto script = dir.path() / "fake-ffmpeg";
    std::ofstream(script) << "#!/bin/sh\nfor a; do out=$a; done\ncat > \"$(dirname \"$0\")/frames.mkv\"\n"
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

// The frames' video decoded at `rate` frames a second, as a player shows
// them: slot k is the picture on screen at k / rate seconds.
std::vector<Screenshot> decodeAtRate(const std::filesystem::path& video, int rate) {
    const std::string data = capture({"ffmpeg", "-v", "error", "-i", video.string(), "-vf",
                                      "fps=" + std::to_string(rate), "-f", "image2pipe", "-c:v", "ppm", "-"});
    std::vector<Screenshot> frames;
    for (std::size_t at = 0; at < data.size();) {
        std::istringstream in(data.substr(at, 64));
        std::string magic;
        int w = 0, h = 0, max = 0;
        in >> magic >> w >> h >> max;
        if (magic != "P6" || w <= 0 || h <= 0) break;
        const std::size_t header = static_cast<std::size_t>(in.tellg()) + 1;
        auto shot = parsePpm(data.substr(at, header + static_cast<std::size_t>(w) * h * 3));
        if (!shot) break;
        frames.push_back(std::move(*shot));
        at += header + static_cast<std::size_t>(w) * h * 3;
    }
    return frames;
}

TEST(VideoRecorder, SendsEachChangedPictureOnceAtItsFirstSlotAndTheLastSlot) {
    ASSERT_TRUE(haveProgram("ffmpeg") && haveProgram("ffprobe")) << "ffmpeg is not installed (apt-get install ffmpeg)";
    TempDir dir;
    const auto ffmpeg = fakeFfmpeg(dir);
    SolidFrame blue(0x000040), red(0xFF0000), white(0xFFFFFF);
    {
        // 4 frames a second: slots at 0, 250, 500, 750 ms, and 1000 to 1750.
        shell::VideoRecorder recorder((dir.path() / "x.mp4").string(), {2, 1}, 4, ffmpeg.string());
        recorder.frame(0, blue.buffer);
        recorder.frame(250, red.buffer);    // exactly on slot 1
        recorder.frame(300, red.buffer);    // the same picture again: slot 2 shows it, nothing is sent
        recorder.frame(600, white.buffer);  // between slots 2 and 3
        recorder.frame(610, blue.buffer);   // replaces it before slot 3
        recorder.finish(2000);
        EXPECT_EQ(recorder.framesWritten(), 4);
    }
    // The stream as ffmpeg itself reads it: the times, and the brightness of
    // each picture (BT.601: dark blue 22, red 82), its odd height padded in black.
    const auto stream = (dir.path() / "frames.mkv").string();
    EXPECT_EQ(
        capture({"ffprobe", "-v", "error", "-show_entries", "frame=pts_time,width,height", "-of", "csv=p=0", stream}),
        "0.000000,2,2\n0.250000,2,2\n0.750000,2,2\n1.750000,2,2\n");
    // The planes as sent: 2x2 brightness, then one blue and one red difference.
    const std::string planes = capture(
        {"ffmpeg", "-v", "error", "-i", stream, "-fps_mode", "passthrough", "-c:v", "copy", "-f", "rawvideo", "-"});
    ASSERT_EQ(planes.size(), 4u * 6);
    const int expected[] = {22, 82, 22, 22};
    for (int frame = 0; frame < 4; ++frame) {
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(static_cast<unsigned char>(planes[frame * 6 + x]), expected[frame]) << "frame " << frame;
            EXPECT_EQ(static_cast<unsigned char>(planes[frame * 6 + 2 + x]), 16) << "frame " << frame << ": padding";
        }
    }
}

TEST(VideoRecorder, NamesTheOutputAsAPlainFileWhateverItLooksLike) {
    struct Case {
        std::string path;
        const char* format;
    };
    const Case cases[] = {
        {"show.mp4", "mp4"},
        {"SHOW.WebM", "webm"},
        {"a.b/show.gif", "gif"},
        {"-y.gif", "gif"},
        {"http://example.org/x.mp4", "mp4"},
        {"pipe:1.webm", "webm"},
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
        const int status = runWithError({sszekPath(), "--record", (dir.path() / name).string(), "--duration", "1"}, err,
                                        {"PATH=" + dir.path().string()});
        EXPECT_EQ(status, 1) << name;
        const std::string message = readFile(err);
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(message.rfind("sszek: ", 0), 0u) << message;
        EXPECT_NE(message.find("install"), std::string::npos) << message;
        EXPECT_NE(message.find("ffmpeg"), std::string::npos) << message;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / name)) << name;
    }
}

// Decodes frame slot `index` of a video at `rate` into a screenshot, through ffmpeg.
std::optional<Screenshot> decodeFrame(const std::filesystem::path& video, int rate, int index) {
    return parsePpm(capture({"ffmpeg", "-v", "error", "-i", video.string(), "-vf",
                             "fps=" + std::to_string(rate) + ",select=eq(n\\," + std::to_string(index) + ")",
                             "-frames:v", "1", "-f", "image2pipe", "-c:v", "ppm", "-"}));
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
        // Played at its rate it has a frame for every slot, whatever it holds.
        const std::string probe = capture({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                           "stream=width,height", "-of", "csv=p=0", out.string()});
        EXPECT_EQ(probe, std::to_string(c.width) + "," + std::to_string(c.height) + "\n") << c.name;
        EXPECT_EQ(decodeAtRate(out, std::atoi(c.rate)).size(), static_cast<std::size_t>(c.frames)) << c.name;
        // Frame 0 is the bare surface; the login scene's text is there at 6 s.
        auto first = decodeFrame(out, std::atoi(c.rate), 0);
        ASSERT_TRUE(first.has_value()) << c.name;
        EXPECT_TRUE(nearlyDarkBlue(first->pixel(c.width / 2, c.height / 2))) << c.name;
        auto later = decodeFrame(out, std::atoi(c.rate), c.frames * 6 / 7);
        ASSERT_TRUE(later.has_value()) << c.name;
        int ink = 0;
        for (std::uint32_t p : later->pixels) ink += !nearlyDarkBlue(p);
        EXPECT_GT(ink, 50) << c.name << ": no text at 6 s";
    }
}

// How close two pictures of one size are: the peak signal-to-noise ratio
// over their red, green and blue, in dB (identical ones: infinity).
double psnr(const Screenshot& a, const platform::Image& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {16, 8, 0}) {
            const int d = static_cast<int>(a.pixels[i] >> shift & 0xFF) - static_cast<int>(b.pixels[i] >> shift & 0xFF);
            squares += d * d;
        }
    const double mse = squares / (3.0 * static_cast<double>(a.pixels.size()));
    return mse == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(VideoRecorder, EverySlotShowsThePictureTheFramesHadAtItsTime) {
    ASSERT_TRUE(haveProgram("ffmpeg") && haveProgram("ffprobe")) << "ffmpeg is not installed (apt-get install ffmpeg)";
    TempDir dir;
    // The same show twice: as PNG frames, named by their times, and as videos.
    const std::vector<std::string> show = {"--duration", "9",      "--size", "320x240",      "--scene",
                                           "3",          "--seed", "7",      "--start-time", "2021-03-01T10:00:00"};
    auto record = [&](const std::filesystem::path& out) {
        std::vector<std::string> args = {sszekPath(), "--record", out.string()};
        args.insert(args.end(), show.begin(), show.end());
        const auto err = dir.path() / "err";
        EXPECT_EQ(runWithError(args, err), 0) << readFile(err);
    };
    const auto frames = dir.path() / "frames";
    record(frames);
    std::map<long, platform::Image> pictures;
    for (const auto& e : std::filesystem::directory_iterator(frames))
        if (e.path().extension() == ".png")
            pictures.emplace(std::stol(e.path().stem().string()), shell::readPng(e.path().string()));
    ASSERT_GT(pictures.size(), 50u);
    constexpr int kRate = 20;
    for (const char* name : {"show.mp4", "show.webm"}) {
        const auto video = dir.path() / name;
        record(video);
        const std::vector<Screenshot> slots = decodeAtRate(video, kRate);
        ASSERT_EQ(slots.size(), 9u * kRate) << name;
        // The encoder was given the pictures that changed, not every slot:
        // the scroll stands still between its steps.
        const std::string held = capture({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                          "stream=nb_read_frames", "-of", "csv=p=0", video.string()});
        EXPECT_LE(std::atoi(held.c_str()), static_cast<int>(pictures.size()) + 1) << name;
        double worst = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < slots.size(); ++k) {
            const long at = static_cast<long>(k) * 1000 / kRate;
            const auto shown = std::prev(pictures.upper_bound(at));  // the last frame at or before it
            ASSERT_EQ(slots[k].width, shown->second.width);
            const double p = psnr(slots[k], shown->second);
            EXPECT_GT(p, 30.0) << name << ": slot " << k << " (" << at << " ms) against the frame of " << shown->first
                               << " ms";
            worst = std::min(worst, p);
        }
        std::cout << name << ": the least like its frame of " << slots.size() << " slots at " << worst << " dB\n";
    }
}

}  // namespace
}  // namespace sszek::test
