// Little memory: under a limit on the address space (ulimit -v) sszek either
// plays just as without one or stops with one line that says what it could
// not get, and exit status 1. Never does one of its libraries end it with a
// signal (GLib's trap when a thread cannot start, a crash in fontconfig), and
// never does it draw frames with text missing.
#include "hosting_support.h"

#include "shell/picture_file.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

namespace sszek::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A sanitizer's shadow memory is terabytes of address space: no sszek built
// with one starts under a limit on it, so such a build has none of these
// tests rather than tests that would skip.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

constexpr rlim_t kMB = rlim_t{1} << 20;
// Below this the system's loader cannot map sszek's own libraries and says so
// itself, before sszek runs (exit status 127).
constexpr rlim_t kLowest = 16 * kMB;
constexpr rlim_t kStep = 8 * kMB;
// What the 1920x1080 recording below needs (README.md says what recordings need).
constexpr rlim_t kEnoughToRecord = 88 * kMB;
// A window of that size plays from here up.
constexpr rlim_t kEnoughForAWindow = 72 * kMB;

std::string megabytes(rlim_t bytes) { return std::to_string(bytes / kMB) + " MB"; }

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One line of sszek's own that says why.
void expectOneLineSaying(const std::string& error, const std::string& words) {
    const auto lines = linesOf(error);
    ASSERT_EQ(lines.size(), 1u) << error;
    EXPECT_TRUE(lines[0].starts_with("sszek: " + words)) << error;
}

struct Recording {
    int status = -1;
    std::string error;
    std::map<std::string, std::size_t> frames;  // name: a hash of its bytes
    std::vector<std::string> passing;           // files being written when it ended
};

// Records five minutes of the show at 1920x1080, long enough for the login
// scene's full-screen picture, under `limit` if there is one.
Recording record(const fs::path& folder, std::optional<rlim_t> limit) {
    ChildSetup setup;
    setup.errorFile = (folder.parent_path() / (folder.filename().string() + ".err")).string();
    setup.addressSpaceLimit = limit;
    Process p({sszekPath(), "--record", folder.string(), "--duration", "300", "--size", "1920x1080", "--seed", "3",
               "--start-time", "2021-03-01T10:00:00"},
              setup);
    Recording r;
    r.status = p.waitExit();
    r.error = readFile(setup.errorFile);
    if (!fs::exists(folder)) return r;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.find(".part") != std::string::npos) r.passing.push_back(name);
        if (e.path().extension() != ".png" || name[0] == '.') continue;
        r.frames[name] = std::hash<std::string>{}(readFile(e.path()));
    }
    return r;
}

TEST(LittleMemory, ARecordingUnderAnyLimitIsWholeOrEndsWithOneLine) {
    TempDir dir;
    const Recording whole = record(dir.path() / "unlimited", std::nullopt);
    ASSERT_EQ(whole.status, 0) << whole.error;
    ASSERT_GT(whole.frames.size(), 1000u);
    for (rlim_t limit = kLowest; limit <= kEnoughToRecord; limit += kStep) {
        SCOPED_TRACE("under " + megabytes(limit));
        const fs::path folder = dir.path() / std::to_string(limit / kMB);
        const Recording r = record(folder, limit);
        ASSERT_LT(r.status, 128) << "ended by signal " << r.status - 128 << "; " << r.error;
        EXPECT_TRUE(r.passing.empty()) << r.passing.front();
        if (limit == kEnoughToRecord) {
            EXPECT_EQ(r.status, 0) << r.error;
        }
        if (r.status == 0) {
            EXPECT_EQ(r.error, "");
            EXPECT_TRUE(r.frames == whole.frames)
                << r.frames.size() << " frames, not the " << whole.frames.size() << " of the recording without a limit";
        } else {
            EXPECT_EQ(r.status, 1);
            expectOneLineSaying(r.error, "out of memory while recording at 1920x1080");
            // What was written before is what a whole recording has there.
            for (const auto& [name, bytes] : r.frames) {
                const auto same = whole.frames.find(name);
                EXPECT_TRUE(same != whole.frames.end() && same->second == bytes) << name;
            }
        }
        fs::remove_all(folder);
    }
}

// Whether the process has a font file mapped: the last thing the show's
// start does, once the first frame is on the screen.
bool fontsOpen(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        for (const char* type : {".ttf", ".otf", ".ttc"})
            if (line.size() > 4 && line.compare(line.size() - 4, 4, type) == 0) return true;
    return false;
}

TEST(LittleMemory, AWindowUnderAnyLimitPlaysOrEndsWithOneLine) {
    Xvfb server("1920x1080x24");
    ASSERT_TRUE(server.running()) << server.problem();
    TempDir dir;
    for (rlim_t limit = kLowest; limit <= kEnoughForAWindow; limit += kStep) {
        SCOPED_TRACE("under " + megabytes(limit));
        ChildSetup setup;
        setup.errorFile = (dir.path() / "err").string();
        setup.addressSpaceLimit = limit;
        Process p({sszekPath(), "--window", "1920x1080", "--seed", "3"}, setup);
        ASSERT_TRUE(eventually([&] { return p.waitExit(0ms) || fontsOpen(p.pid()); }, 30s));
        if (!p.waitExit(0ms)) {
            // Playing: it ends as it always does.
            p.signal(SIGTERM);
            const auto status = p.waitExit(10s);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(readFile(setup.errorFile), "");
        } else {
            const int status = p.waitExit();
            ASSERT_LT(status, 128) << "ended by signal " << status - 128 << "; " << readFile(setup.errorFile);
            EXPECT_EQ(status, 1);
            EXPECT_LT(limit, kEnoughForAWindow);
            expectOneLineSaying(readFile(setup.errorFile), "");
        }
    }
}

#endif
}  // namespace
}  // namespace sszek::test
