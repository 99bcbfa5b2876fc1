// End to end: the built sszek records each aphorism scene and the terminal
// into PNG frames, and stops with the runtime's error when the library is
// missing.
#include "support/process.h"
#include "support/temp_dir.h"

#include "platform/platform.h"
#include "shell/frame_folder.h"
#include "shell/picture_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace sszek::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kDarkBlue = 0x000040;

struct Result {
    int status = -1;
    std::string output;  // standard output and error together
};

Result runProgram(const std::string& program, const std::vector<std::string>& args, bool withLibraryPath = true) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildSetup setup;
    setup.captureOutput = true;
    setup.errorToOutput = true;
    setup.env = {withLibraryPath ? "LD_LIBRARY_PATH=" SSZEK_LIB_DIR : "LD_LIBRARY_PATH"};
    Process p(argv, setup);
    Result r;
    r.output = p.output();
    r.status = p.waitExit(std::chrono::minutes(2)).value_or(-1);
    return r;
}

const std::string kSszek = SSZEK_BIN_DIR "/sszek";

// Records `seconds` of one scene at 640x480; frame file names are the
// virtual milliseconds.
struct Recording {
    Recording(int scene, double seconds, int seed = 1) {
        result = runProgram(kSszek, {"--record", dir.path().string(), "--duration", std::to_string(seconds), "--size",
                                     "640x480", "--seed", std::to_string(seed), "--start-time", "2021-03-01T10:00:00",
                                     "--scene", std::to_string(scene)});
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (shell::isFrameFileName(e.path().filename().string()))
                frames[std::stoll(e.path().stem().string())] = e.path().string();
    }
    // What the screen showed at virtual time t: the last frame written by then.
    platform::Image at(long long t) const {
        auto it = frames.upper_bound(t);
        if (it == frames.begin()) return {};
        return shell::readPng(std::prev(it)->second);
    }
    TempDir dir;
    Result result;
    std::map<long long, std::string> frames;
};

struct Ink {
    int count = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    std::uint32_t brightest = 0;
};

Ink inkOf(const platform::Image& img, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = img.width;
    if (y1 < 0) y1 = img.height;
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = img.at(x, y);
            if (p == kDarkBlue) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ink.brightest = std::max(ink.brightest, p);
        }
    return ink;
}

TEST(Recording, TerminalShowsTheFirstPromptAndTheBlockBehindIt) {
    Recording r(1, 6);
    ASSERT_EQ(r.result.status, 0) << r.result.output;
    const platform::Image prompt = r.at(5000), block = r.at(5500);
    ASSERT_EQ(prompt.width, 640);
    // 500 ms later a solid white cell, one text line high, stands behind the
    // prompt; nothing else has changed.
    Ink cell;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (block.at(x, y) != prompt.at(x, y)) {
                EXPECT_EQ(block.at(x, y), 0xFFFFFFu);
                ++cell.count;
                cell.left = std::min(cell.left, x), cell.right = std::max(cell.right, x);
                cell.top = std::min(cell.top, y), cell.bottom = std::max(cell.bottom, y);
            }
    ASSERT_GT(cell.count, 0);
    const int line = cell.bottom - cell.top + 1;
    EXPECT_EQ(cell.count, (cell.right - cell.left + 1) * line);
    EXPECT_EQ(cell.top, 4 * line);  // the fifth line
    // Lines 1, 2 and 4 empty, the host's name on 3, "login: " on 5 right
    // before the block, nothing below.
    EXPECT_EQ(inkOf(prompt, 0, 0, 640, 2 * line).count, 0);
    EXPECT_GT(inkOf(prompt, 0, 2 * line, 640, 3 * line).count, 0);
    EXPECT_EQ(inkOf(prompt, 0, 3 * line, 640, 4 * line).count, 0);
    const Ink login = inkOf(prompt, 0, 4 * line, 640, 5 * line);
    EXPECT_LT(login.left, 3);
    EXPECT_LT(login.right, cell.left);
    EXPECT_GT(login.right, cell.left - 2 * (cell.right - cell.left + 1));  // then one blank
    EXPECT_EQ(inkOf(prompt, 0, 5 * line, 640, 480).count, 0);
    // And off again at 6000 ms.
    EXPECT_TRUE(r.at(6000).pixels == prompt.pixels);
}

TEST(Recording, ScrollEntersFromTheRightEdge) {
    Recording r(3, 8);
    ASSERT_EQ(r.result.status, 0) << r.result.output;
    EXPECT_EQ(inkOf(r.at(5049)).count, 0);
    const Ink first = inkOf(r.at(5050));
    ASSERT_GT(first.count, 0);
    EXPECT_GE(first.left, 633);  // 100 twips in from the right edge
    const Ink later = inkOf(r.at(7000));
    EXPECT_EQ(later.brightest, 0xFFFFFFu);
    EXPECT_GE(later.left, 633 - 7 * 40 - 1);  // 40 ticks of 6.7 pixels
    EXPECT_EQ(later.right, 639);
    EXPECT_LT(later.bottom - later.top, 70);  // one line of 48 points, 64 pixels
}

TEST(Recording, FadeReachesWhite) {
    Recording r(4, 25);
    ASSERT_EQ(r.result.status, 0) << r.result.output;
    const Ink dim = inkOf(r.at(5300));  // tick 1: grey 5, below the blue's brightness
    const Ink white = inkOf(r.at(5000 + 300 * 60));
    ASSERT_GT(white.count, 0);
    EXPECT_EQ(white.brightest, 0xFFFFFFu);
    EXPECT_LT(dim.brightest, 0x101010u);
    // Centred across the screen; the closing "。" inks only the left part
    // of its cell, so the ink stands up to one character left of centre.
    EXPECT_GT(white.left, 0);
    EXPECT_GE(639 - white.right, white.left - 2);
    EXPECT_LE(639 - white.right, white.left + 60);
}

TEST(Recording, ShrinkCutsBothEndsThenFitsCentred) {
    Recording r(5, 25);
    ASSERT_EQ(r.result.status, 0) << r.result.output;
    const Ink big = inkOf(r.at(5300));
    EXPECT_EQ(big.left, 0);
    EXPECT_EQ(big.right, 639);
    const Ink fitted = inkOf(r.at(5000 + 300 * 45));
    ASSERT_GT(fitted.count, 0);
    EXPECT_GT(fitted.left, 0);
    EXPECT_LT(fitted.right, 639);
    EXPECT_GE(639 - fitted.right, fitted.left - 2);  // "。" as in the fade
    EXPECT_LE(639 - fitted.right, fitted.left + 60);
    EXPECT_NEAR(fitted.top, 479 - fitted.bottom, 16);
    EXPECT_EQ(fitted.brightest, 0xFFFFFFu);
}

TEST(Recording, SameSeedSameAphorismsFrameForFrame) {
    Recording a(3, 6, 42), b(3, 6, 42), c(3, 6, 43);
    ASSERT_EQ(a.result.status, 0) << a.result.output;
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (const auto& [t, path] : a.frames) EXPECT_EQ(readFile(path), readFile(b.frames.at(t))) << t;
    EXPECT_NE(readFile(a.frames.rbegin()->second), readFile(c.frames.rbegin()->second));
}

TEST(Recording, OnlySceneNumbersArePlayable) {
    for (const char* n : {"0", "7", "98", "100", "x"}) {
        const Result r = runProgram(kSszek, {"--record", "/nonexistent", "--scene", n});
        EXPECT_EQ(r.status, 2) << n;
        EXPECT_EQ(r.output.rfind("sszek: ", 0), 0u) << r.output;
    }
}

TEST(Recording, MissingLibraryEndsTheFirstAphorismSceneWithTheRuntimesError) {
    // sszek alone in a folder: its RUNPATH names a library folder that is not
    // there, and nothing else on the library path has zekdll2.so.
    TempDir home;
    fs::create_directories(home.path() / "bin");
    const fs::path lonely = home.path() / "bin" / "sszek";
    fs::copy_file(kSszek, lonely);
    TempDir frames;
    const Result r = runProgram(
        lonely.string(),
        {"--record", frames.path().string(), "--duration", "20", "--size", "640x480", "--seed", "1", "--scene", "4"},
        false);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.rfind("sszek: cannot load the library zekdll2.so", 0), 0u) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    // It stopped at the first call, 5 s in: no frame of the fade was made.
    for (const auto& e : fs::directory_iterator(frames.path())) {
        if (shell::isFrameFileName(e.path().filename().string())) {
            EXPECT_LE(std::stoll(e.path().stem().string()), 5000);
        }
    }
}

}  // namespace
}  // namespace sszek::test
