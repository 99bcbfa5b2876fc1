// The real sszek recording into a folder that holds more than an earlier
// recording: the user's photos named by date or number, a link named like
// a frame, a frame file a killed recording left. It refuses the folder with
// one line and status 1, touching nothing; once the user's entries are gone
// it takes away the earlier recording and its unfinished frame, and only
// those, and writes its own frames.
#include "hosting_support.h"

#include "shell/frame_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace sszek::test {
namespace {

namespace fs = std::filesystem;

// Every entry and what it is: a file's bytes, "-> target" for a link.
std::map<std::string, std::string> entries(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        found[e.path().filename().string()] =
            e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : readFile(e.path());
    return found;
}

int record(const fs::path& out, const char* seconds, const fs::path& err) {
    // Scene 1 draws a frame at 5 s, the time of the link's name.
    return runWithError({sszekPath(), "--record", out.string(), "--duration", seconds, "--size", "320x240", "--seed",
                         "3", "--scene", "1", "--start-time", "2021-03-01T10:00:00"},
                        err);
}

TEST(RecordingFolder, TheUsersFilesStopARecordingAndStayWhatTheyWere) {
    TempDir dir;
    const fs::path out = dir.path() / "photos", elsewhere = dir.path() / "elsewhere", err = dir.path() / "err";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "holiday.png") << "precious";
    ASSERT_EQ(record(out, "2", err), 0) << readFile(err);
    const auto earlier = entries(out);
    ASSERT_EQ(earlier.count("00000000.png"), 1u);

    std::ofstream(out / "20261221.png") << "a photo named by its date";
    std::ofstream(out / "123456789012.png") << "a photo named by its number";
    fs::create_symlink(elsewhere / "holiday.png", out / "00005000.png");
    const std::string stale = ".00001000.png.2147483646-0.part";  // of a process that is gone
    std::ofstream(out / stale) << "";
    std::ofstream(out / "notes.txt") << "mine";
    const auto before = entries(out);

    EXPECT_EQ(record(out, "6", err), 1);
    EXPECT_EQ(readFile(err), "sszek: cannot record into " + out.string() +
                                 ": it holds 3 entries named like frames that no earlier recording of sszek listed "
                                 "there: 00005000.png (a symbolic link), 123456789012.png, 20261221.png; move them "
                                 "away or record into another folder\n");
    EXPECT_EQ(entries(out), before);
    EXPECT_EQ(readFile(elsewhere / "holiday.png"), "precious");

    // The user moves them away; the next recording takes the folder.
    for (const char* mine : {"20261221.png", "123456789012.png", "00005000.png"}) fs::remove(out / mine);
    EXPECT_EQ(record(out, "6", err), 0);
    EXPECT_EQ(readFile(err), "sszek: removed 1 frame and 1 unfinished frame file of an earlier recording from " +
                                 out.string() + "; left 1 other file there: notes.txt\n");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : entries(out)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{".sszek-frames", "00000000.png", "00005000.png", "00005500.png",
                                               "00006000.png", "notes.txt"}));
    EXPECT_EQ(readFile(out / "notes.txt"), "mine");
    EXPECT_EQ(shell::readFrameList(out),
              (std::vector<std::string>{"00000000.png", "00005000.png", "00005500.png", "00006000.png"}));
    EXPECT_EQ(readFile(elsewhere / "holiday.png"), "precious");
}

TEST(RecordingFolder, AFolderInThePlaceOfAFrameIsNamedAsWhatItIs) {
    TempDir dir;
    const fs::path out = dir.path() / "out", err = dir.path() / "err";
    fs::create_directories(out / "00000000.png");
    EXPECT_EQ(record(out, "2", err), 1);
    EXPECT_EQ(readFile(err), "sszek: cannot record into " + out.string() +
                                 ": it holds an entry named like a frame that no earlier recording of sszek listed "
                                 "there: 00000000.png (a folder); move it away or record into another folder\n");
    EXPECT_TRUE(fs::is_directory(out / "00000000.png"));
}

}  // namespace
}  // namespace sszek::test
