// Recordings that fail or are stopped: a write that fails ends the recording
// at once with one line and status 1, leaving only complete files; ffmpeg's
// own words are in that line; SIGINT and SIGTERM end a recording cleanly,
// with complete files and no ffmpeg left running, one line that says how far
// it got and status 128 + the signal; after SIGKILL the folder's list still
// names every frame, so the next recording there takes them away.
#include "hosting_support.h"

#include "shell/frame_folder.h"
#include "shell/frame_list.h"
#include "shell/picture_file.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

namespace sszek::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> recordArgs(const fs::path& out, const char* seconds, const char* size = "640x480") {
    return {sszekPath(), "--record", out.string(),   "--duration",         seconds, "--size", size,
            "--seed",    "3",        "--start-time", "2021-03-01T10:00:00"};
}

void expectOneLine(const std::string& message, const std::string& part) {
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(message.rfind("sszek: ", 0), 0u) << message;
    EXPECT_NE(message.find(part), std::string::npos) << message;
}

// Every file in `folder` but its list is a whole frame: no passing names,
// each decodes, and the list names each. Returns how many there are.
int expectOnlyCompleteFrames(const fs::path& folder, int atLeast) {
    int frames = 0;
    const auto listed = shell::readFrameList(folder);
    EXPECT_TRUE(listed.has_value()) << "no list of frames in " << folder;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name == shell::kFrameListName) continue;
        EXPECT_EQ(e.path().extension(), ".png") << name;
        EXPECT_NE(name[0], '.') << name;
        EXPECT_NO_THROW(shell::readPng(e.path().string())) << name;
        if (listed) {
            EXPECT_NE(std::find(listed->begin(), listed->end(), name), listed->end()) << name << " is not listed";
        }
        ++frames;
    }
    EXPECT_GE(frames, atLeast);
    return frames;
}

// Frames in a folder, not counting its list.
long framesIn(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    long n = 0;
    for (const auto& e : fs::directory_iterator(folder, ec)) n += shell::isFrameFileName(e.path().filename().string());
    return n;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether a process whose command line mentions `text` is running.
bool processMentioning(const std::string& text) {
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::string cmdline = procFile(e.path() / "cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(text) != std::string::npos && cmdline.find("sszek --record") == std::string::npos) return true;
    }
    return false;
}

TEST(RecordingFaults, AFailedFrameWriteStopsAtOnceAndLeavesOnlyWholeFrames) {
    TempDir dir;
    const fs::path out = dir.path() / "frames";
    const auto err = dir.path() / "err";
    // A file size limit of 8 KB: the bare surface fits, the first text does
    // not, and the write fails in the middle of that frame's file.
    std::string command = "ulimit -f 16; exec";
    for (const std::string& a : recordArgs(out, "600")) command += " '" + a + "'";
    const int status = runWithError({"/bin/sh", "-c", command}, err);
    EXPECT_EQ(status, 1);
    expectOneLine(readFile(err), "cannot write the frame");
    expectOnlyCompleteFrames(out, 1);
}

// A stand-in for ffmpeg, from a shell script.
fs::path script(const TempDir& dir, const std::string& name, const std::string& body) {
    const auto path = dir.path() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(RecordingFaults, FfmpegsFailureIsReportedWithItsLastWords) {
    TempDir dir;
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    struct Case {
        const char* name;
        const char* body;
        const char* words;  // what the line must say
    };
    const Case cases[] = {
        // Takes some frames, then fails the way a full disk makes it fail.
        {"disk-full.mp4",
         "head -c 3000000 > /dev/null\necho 'av_interleaved_write_frame(): No space left on device' >&2\n"
         "exec sleep 30\n",
         "No space left on device"},
        // Dies before reading anything.
        {"dies.webm", "echo 'Unknown encoder' >&2\nexit 1\n", "Unknown encoder"},
        // Ends quietly while frames are still coming.
        {"quiet.mp4", "head -c 100 > /dev/null\nexit 0\n", "stopped taking frames"},
        // Says why in two pieces, a moment apart, without reading a frame.
        {"in-pieces.mp4",
         "printf 'Error initializing output stream 0:0 -- ' >&2\nsleep 0.5\n"
         "echo 'Error while opening encoder' >&2\nexit 1\n",
         "Error while opening encoder"},
        // Takes everything, then fails at the end.
        {"at-end.gif", "cat > /dev/null\necho 'Error writing trailer' >&2\nexit 1\n", "Error writing trailer"},
    };
    for (const Case& c : cases) {
        script(dir, "bin/ffmpeg", c.body);
        const auto out = dir.path() / c.name;
        const auto err = dir.path() / "err";
        // A long recording: it must stop at the failure, not play on.
        const int status = runWithError(recordArgs(out, c.name == std::string("at-end.gif") ? "2" : "100000"), err,
                                        {"PATH=" + bin.string() + ":/usr/bin:/bin"});
        EXPECT_EQ(status, 1) << c.name;
        expectOneLine(readFile(err), c.words);
        EXPECT_EQ(readFile(err).find(".partial"), std::string::npos) << readFile(err);
        // Nothing is left: no video, no passing file.
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"bin", "err"})) << c.name;
        EXPECT_FALSE(processMentioning(dir.path().string())) << c.name;
    }
}

// The ffmpeg that is looked for is the one started: PATH is searched once,
// never in the current folder for an empty entry, and what is not a program
// (a folder, a file that cannot run) is passed over.
TEST(RecordingFaults, FfmpegIsStartedFromWhereItWasFound) {
    TempDir dir;
    const fs::path cwd = dir.path() / "cwd", folder = dir.path() / "folder", plain = dir.path() / "plain",
                   bin = dir.path() / "bin";
    for (const auto& d : {cwd, folder / "ffmpeg", plain, bin}) fs::create_directories(d);
    script(dir, "cwd/ffmpeg", "echo 'the planted ffmpeg of the current folder' >&2\nexit 1\n");
    std::ofstream(plain / "ffmpeg") << "#!/bin/sh\necho 'a file that may not run' >&2\nexit 1\n";
    script(dir, "bin/ffmpeg", "cat > /dev/null\necho 'the ffmpeg on PATH' >&2\nexit 1\n");
    for (const std::string& path : {":" + bin.string(), folder.string() + ":" + plain.string() + "::" + bin.string()}) {
        SCOPED_TRACE("PATH=" + path);
        const auto err = dir.path() / "err";
        ChildSetup setup;
        setup.errorFile = err.string();
        setup.env = {"PATH=" + path};
        setup.workingDir = cwd.string();
        Process p({sszekPath(), "--record", (dir.path() / "show.mp4").string(), "--duration", "1"}, setup);
        EXPECT_EQ(p.waitExit(), 1);
        expectOneLine(readFile(err), "the ffmpeg on PATH");
    }
}

TEST(RecordingFaults, AGifWithoutRoomForItsFramesSaysWhereToMakeRoom) {
    ASSERT_TRUE(haveProgram("ffmpeg")) << "ffmpeg is not installed (apt-get install ffmpeg)";
    TempDir dir;
    const auto err = dir.path() / "err";
    const int status = runWithError(recordArgs(dir.path() / "show.gif", "5"), err,
                                    {"TMPDIR=" + (dir.path() / "no-such-folder").string()});
    EXPECT_EQ(status, 1);
    expectOneLine(readFile(err), "TMPDIR");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"err"}));
}

// Starts a recording, waits until `started` holds for its process, sends
// `signal`; its status.
int recordAndSignal(const std::vector<std::string>& argv, const std::vector<std::string>& env, int signal,
                    const std::function<bool(pid_t)>& started, const fs::path& err) {
    ChildSetup setup;
    setup.errorFile = err.string();
    setup.env = env;
    Process recording(argv, setup);
    if (!recording.started()) return -1;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!started(recording.pid()) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    recording.signal(signal);
    return recording.waitExit();
}

TEST(RecordingFaults, SigintAndSigtermCutAFrameRecordingWithWholeFramesAndSaySo) {
    for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"}}) {
        TempDir dir;
        const fs::path out = dir.path() / "frames";
        const auto err = dir.path() / "err";
        // Large frames, so that the signal comes while one is being written.
        const int status = recordAndSignal(
            recordArgs(out, "100000", "1920x1080"), {}, signal, [&](pid_t) { return framesIn(out) > 20; }, err);
        EXPECT_EQ(status, 128 + signal) << name;
        const int frames = expectOnlyCompleteFrames(out, 20);
        const std::string line = readFile(err);
        expectOneLine(line, std::string("sszek: ") + name + " cut the recording short at ");
        EXPECT_NE(line.find(" s of its 100000 s; " + out.string() + " holds its " + std::to_string(frames) +
                            " frames up to there"),
                  std::string::npos)
            << line;
    }
}

TEST(RecordingFaults, AfterSigkillTheNextRecordingTakesAwayEveryFrameLeft) {
    // Killed at a few moments, mostly in the middle of a large frame: each
    // time the list names every frame there, and the next recording into
    // the folder starts, with nothing left of the one before but its own.
    TempDir dir;
    const fs::path out = dir.path() / "frames";
    for (const int after : {0, 3, 8, 15, 30}) {
        SCOPED_TRACE("killed after " + std::to_string(after) + " frames");
        const int status = recordAndSignal(
            recordArgs(out, "100000", "1920x1080"), {}, SIGKILL, [&](pid_t) { return framesIn(out) > after; },
            dir.path() / "err");
        EXPECT_EQ(status, 128 + SIGKILL);
        const auto listed = shell::readFrameList(out);
        ASSERT_TRUE(listed.has_value());
        for (const auto& e : fs::directory_iterator(out)) {
            const std::string name = e.path().filename().string();
            if (shell::isFrameFileName(name)) {
                EXPECT_NE(std::find(listed->begin(), listed->end(), name), listed->end()) << name << " is not listed";
            }
        }
    }
    const auto err = dir.path() / "err";
    EXPECT_EQ(runWithError(recordArgs(out, "1"), err), 0) << readFile(err);
    expectOneLine(readFile(err), "sszek: removed ");
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{".sszek-frames", "00000000.png"}));
}

TEST(RecordingFaults, ASignalAtTheStartEndsTheRecordingThere) {
    // The signal may come before the recording has begun (loading fonts, say):
    // it still ends it, rather than letting it play on for its whole length.
    for (const char* name : {"frames", "show.mp4"}) {
        TempDir dir;
        const fs::path out = dir.path() / name;
        const auto err = dir.path() / "err";
        // As soon as the program catches SIGTERM, which it does first thing.
        const auto catchesSigterm = [](pid_t pid) {
            std::istringstream status(procFile("/proc/" + std::to_string(pid) + "/status"));
            for (std::string line; std::getline(status, line);)
                if (line.rfind("SigCgt:", 0) == 0)
                    return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
            return false;
        };
        const int status = recordAndSignal(recordArgs(out, "100000", "320x240"), {}, SIGTERM, catchesSigterm, err);
        EXPECT_EQ(status, 128 + SIGTERM) << name;
        expectOneLine(readFile(err), "sszek: SIGTERM cut the recording short at ");
        EXPECT_FALSE(processMentioning(dir.path().string())) << name;
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_NE(e.path().filename().string().rfind(".partial", 0), 0u) << e.path();
    }
}

TEST(RecordingFaults, SigintAndSigtermEndAVideoThatPlaysUpToThen) {
    ASSERT_TRUE(haveProgram("ffmpeg") && haveProgram("ffprobe")) << "ffmpeg is not installed (apt-get install ffmpeg)";
    for (const char* name : {"show.mp4", "show.gif"})
        for (const int signal : {SIGINT, SIGTERM}) {
            TempDir dir;
            const fs::path out = dir.path() / name;
            const auto err = dir.path() / "err";
            // The signal comes once ffmpeg has been taking frames for a while.
            const auto start = std::chrono::steady_clock::now();
            const int status = recordAndSignal(
                recordArgs(out, "100000", "320x240"), {}, signal,
                [&](pid_t) { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1500); }, err);
            EXPECT_EQ(status, 128 + signal) << name << " " << strsignal(signal);
            const std::string line = readFile(err);
            expectOneLine(line, " cut the recording short at ");
            EXPECT_NE(line.find("; " + out.string() + " holds the show up to there ("), std::string::npos) << line;
            const std::string probe =
                capture({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                         "stream=nb_read_frames", "-of", "csv=p=0", out.string()});
            EXPECT_GT(std::atoi(probe.c_str()), 10) << name << ": " << probe;
            EXPECT_EQ(namesIn(dir.path()).size(), 2u) << name << ": only the video and err";
            EXPECT_FALSE(processMentioning(dir.path().string())) << name;
        }
}

TEST(RecordingFaults, ASecondSignalWhileTheVideoIsFinishingEndsAtOnceAndSaysSo) {
    // An encoder that takes every frame and then never finishes.
    TempDir dir;
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    const fs::path pidFile = dir.path() / "ffmpeg.pid", ended = dir.path() / "input-ended";
    script(dir, "bin/ffmpeg",
           "echo $$ > '" + pidFile.string() + "'\ncat > /dev/null\ntouch '" + ended.string() + "'\nexec sleep 60\n");
    ChildSetup setup;
    const auto err = dir.path() / "err";
    setup.errorFile = err.string();
    setup.env = {"PATH=" + bin.string() + ":/usr/bin:/bin"};
    Process recording(recordArgs(dir.path() / "show.mp4", "100000", "320x240"), setup);
    ASSERT_TRUE(eventually([&] { return fs::exists(pidFile); }, std::chrono::seconds(60)));
    recording.signal(SIGTERM);
    ASSERT_TRUE(eventually([&] { return fs::exists(ended); }, std::chrono::seconds(60)));
    recording.signal(SIGINT);
    const auto status = recording.waitExit(std::chrono::seconds(10));
    const pid_t encoder = std::atoi(readFile(pidFile).c_str());
    if (encoder > 0) ::kill(encoder, SIGKILL);
    ASSERT_TRUE(status.has_value()) << "the second signal did not end it";
    EXPECT_EQ(*status, 128 + SIGINT);
    expectOneLine(readFile(err), "sszek: a second signal ended the recording before it was finished");
}

}  // namespace
}  // namespace sszek::test
