// A recording into a folder takes away the frames of an earlier one there,
// and nothing else.
#include <gtest/gtest.h>

#include "shell/frame_folder.h"
#include "shell/recorder.h"
#include "support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace sszek;
using sszek::test::TempDir;

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(FrameFolder, NamesLikeTheRecordersFrames) {
    for (runtime::Millis t : {0LL, 5000LL, 99999999LL, 604800000LL})
        EXPECT_TRUE(shell::isFrameFileName(shell::FrameRecorder::frameName(t))) << t;
    for (const char* other : {"0000500.png", "00005000.PNG", "00005000.png~", "a0005000.png", "00005000.pngx",
                              ".png", "00005000.png.tmp", "notes.txt"})
        EXPECT_FALSE(shell::isFrameFileName(other)) << other;
}

TEST(FrameFolder, RemovesOnlyEarlierFramesAndNamesTheRest) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directory(elsewhere);
    touch(elsewhere / "00000000.png");
    const fs::path out = dir.path() / "out";
    fs::create_directory(out);
    touch(out / "00000000.png");
    touch(out / "00005000.png");
    touch(out / "notes.txt");
    fs::create_directory(out / "00010000.png");  // a folder under a frame's name
    fs::create_directory_symlink(elsewhere, out / "sub");
    fs::create_symlink(elsewhere / "00000000.png", out / "00020000.png");  // a link under a frame's name

    const auto cleanup = shell::removeEarlierFrames(out);
    EXPECT_EQ(cleanup.removed, 2);
    EXPECT_EQ(cleanup.leftAlone, (std::vector<std::string>{"00010000.png", "00020000.png", "notes.txt", "sub"}));
    EXPECT_FALSE(fs::exists(out / "00000000.png"));
    EXPECT_FALSE(fs::exists(out / "00005000.png"));
    EXPECT_TRUE(fs::exists(out / "notes.txt"));
    EXPECT_TRUE(fs::is_directory(out / "00010000.png"));
    EXPECT_TRUE(fs::is_symlink(out / "00020000.png"));
    EXPECT_TRUE(fs::exists(elsewhere / "00000000.png"));
    EXPECT_EQ(cleanup.summary("out"),
              "sszek: removed 2 frames of an earlier recording from out; left 4 other files there: 00010000.png, "
              "00020000.png, notes.txt, sub");
}

TEST(FrameFolder, SaysNothingAboutANewOrEmptyFolder) {
    TempDir dir;
    EXPECT_EQ(shell::removeEarlierFrames(dir.path() / "new").summary("new"), "");
    EXPECT_EQ(shell::removeEarlierFrames(dir.path()).summary("d"), "");
    touch(dir.path() / "00000000.png");
    EXPECT_EQ(shell::removeEarlierFrames(dir.path()).summary("d"), "sszek: removed 1 frame of an earlier recording from d");
}

}  // namespace
