// A recording into a folder takes away the frames an earlier recording
// listed there and the passing files of one that was killed, and nothing
// else: a folder with files named like frames that no list names is refused
// untouched, and a link is never followed, replaced or removed.
#include <gtest/gtest.h>

#include "shell/frame_folder.h"
#include "shell/frame_list.h"
#include "shell/recorder.h"
#include "support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;
using namespace sszek;
using sszek::test::readFile;
using sszek::test::TempDir;

// The temporary stream is destroyed at the end of the statement, which closes the file, so the
// text is on disk before the next step looks. An existing file is emptied first.
void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// Every entry of a folder and what it is: a file's text, "-> target" for a
// link, "/" for a folder.
std::map<std::string, std::string> entries(const fs::path& folder) {
    // The map sorts by name, so two snapshots compare equal whatever order the directory iterator
    // gives.
    std::map<std::string, std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // The link test has to come first: is_directory() and reading a file both follow links, so
        // a link to a folder would be noted as "/" and a link to a file by its target's text.
        if (e.is_symlink())
            found[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            found[name] = "/";
        else
            found[name] = readFile(e.path());
    }
    return found;
}

// Two frames written by a recording, with its list.
void earlierRecording(const fs::path& folder) {
    // A 4 x 3 picture with no padding: 4 pixels of 4 bytes give the stride of 16. The frame only
    // points into this vector, so a later change to a pixel shows in the same frame object.
    std::vector<std::uint32_t> pixels(4 * 3, 0x000040);
    const platform::FrameBuffer frame{reinterpret_cast<std::uint8_t*>(pixels.data()), 4, 3, 16};
    shell::FrameRecorder recorder(folder.string());
    recorder.frame(0, frame);
    // The second picture has to differ, since a picture equal to the last one written makes no
    // file. The folder then holds 00000000.png, 00001000.png and the list that names both.
    pixels[0] = 0xFFFFFF;
    recorder.frame(1000, frame);
}

// A passing file as a killed recording leaves it, of a process that cannot
// be running (beyond any pid_max).
const char* const kStalePart = ".00002000.png.2147483646-0.part";

// Checks the two name tests that decide what a recording may take away. A name wrongly accepted
// here could cost the user a file, so the refused samples are near misses.
TEST(FrameFolder, NamesLikeTheRecordersFrames) {
    // The time is padded to eight digits (5000 gives 00005000.png) but not cut to eight: 604800000
    // has nine, and its name must still be recognised.
    for (runtime::Millis t : {0LL, 5000LL, 99999999LL, 604800000LL})
        EXPECT_TRUE(shell::isFrameFileName(shell::FrameRecorder::frameName(t))) << t;
    // Seven digits, an upper-case extension, something before or after the name, or no digits at
    // all is enough to make it no frame.
    for (const char* other : {"0000500.png", "00005000.PNG", "00005000.png~", "a0005000.png", "00005000.pngx", ".png",
                              "00005000.png.tmp", "notes.txt"})
        EXPECT_FALSE(shell::isFrameFileName(other)) << other;
    long long pid = 0;
    // The shape is a dot, the final name, a dot, a process id, a dash, a number and ".part". The
    // list's own name begins with a dot, so its passing file begins with two.
    for (const char* passing : {".00005000.png.1234-0.part", ".123456789012.png.1-99.part", "..sszek-frames.77-3.part"})
        EXPECT_TRUE(shell::isPassingFileName(passing, pid)) << passing;
    // The id comes from the last name accepted by the loop, "..sszek-frames.77-3.part".
    EXPECT_EQ(pid, 77);
    // In turn: no leading dot, no number after the id, a letter in the id, a final name that is no
    // frame, a tail after ".part", an empty id, an empty number, and the list's name short of one
    // dot.
    for (const char* other :
         {"00005000.png.1234-0.part", ".00005000.png.1234.part", ".00005000.png.12a4-0.part", ".notes.txt.1234-0.part",
          ".00005000.png.1234-0.part~", ".00005000.png.-0.part", ".00005000.png.1234-.part", ".sszek-frames.77-3.part"})
        EXPECT_FALSE(shell::isPassingFileName(other, pid)) << other;
}

// One state of the folder and what preparing it must do. Both folders exist and are otherwise
// empty when make runs, except that elsewhere holds target.png for links to point at.
struct FolderCase {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& elsewhere)> make;
    // Refused: the line names these. Else: what the summary says.
    std::string line;
    // True means that prepareFrameFolder throws and changes nothing; false means that it returns a
    // report whose summary is compared with the line.
    bool refused;
    std::vector<std::string> left;  // the folder's entries afterwards, sorted (the list included)
};

// Builds each case in a fresh temporary folder, prepares it for a recording and compares snapshots
// from before and after, both of the folder and of the one beside it that the links lead to.
TEST(FrameFolder, TakesAwayOnlyWhatAnEarlierRecordingListed) {
    const std::vector<FolderCase> cases = {
        {"the user's photos, a link to a file elsewhere, an earlier recording and its killed frame",
         [](const fs::path& f, const fs::path& e) {
             // Of the five entries named like frames, the list covers 00000000.png and
             // 00001000.png, which leaves the three the message counts. The refusal also keeps the
             // listed frames and the killed recording's passing file.
             earlierRecording(f);
             write(f / "20261221.png", "photo of a day");
             write(f / "123456789012.png", "photo by number");
             fs::create_symlink(e / "target.png", f / "00005000.png");
             write(f / kStalePart, "");
         },
         "sszek: cannot record into F: it holds 3 entries named like frames that no earlier recording of sszek listed "
         "there: 00005000.png (a symbolic link), 123456789012.png, 20261221.png; move them away or record into "
         "another folder",
         true,
         {kStalePart, ".sszek-frames", "00000000.png", "00001000.png", "00005000.png", "123456789012.png",
          "20261221.png"}},
        {"photos only, no list",
         [](const fs::path& f, const fs::path&) {
             // A date written as eight digits looks just like a frame name, so only a list can
             // tell the two apart. notes.txt has no such name and is not mentioned.
             write(f / "20261221.png", "photo");
             write(f / "notes.txt", "mine");
         },
         "sszek: cannot record into F: it holds an entry named like a frame that no earlier recording of sszek "
         "listed there: 20261221.png; move it away or record into another folder",
         true,
         {"20261221.png", "notes.txt"}},
        {"a folder named like the first frame",
         [](const fs::path& f, const fs::path&) { fs::create_directory(f / "00000000.png"); },
         "sszek: cannot record into F: it holds an entry named like a frame that no earlier recording of sszek "
         "listed there: 00000000.png (a folder); move it away or record into another folder",
         true,
         {"00000000.png"}},
        {"a listed frame that has become a link",
         [](const fs::path& f, const fs::path& e) {
             // Being listed is not enough: the entry must still be a plain file. The untouched
             // 00000000.png stays too, so the check of the whole folder comes before the first
             // removal.
             earlierRecording(f);
             fs::remove(f / "00001000.png");
             fs::create_symlink(e / "target.png", f / "00001000.png");
         },
         "00001000.png (a symbolic link)",
         true,
         {".sszek-frames", "00000000.png", "00001000.png"}},
        {"a link in the place of the list",
         [](const fs::path& f, const fs::path& e) {
             // The link leads to a genuine list that names 00000000.png. If it were followed, the
             // user's own file of that name would pass for an old frame and be removed.
             earlierRecording(e / "old");
             fs::create_symlink(e / "old" / shell::kFrameListName, f / shell::kFrameListName);
             write(f / "00000000.png", "mine");
         },
         "is not a plain file but has the name of sszek's list of frames",
         true,
         {".sszek-frames", "00000000.png"}},
        {"a file of someone else's under the list's name",
         [](const fs::path& f, const fs::path&) {
             // The line names the very file beside it, yet a bare frame name does not make the
             // file a list, so "mine" must survive.
             write(f / shell::kFrameListName, "00000000.png\n");
             write(f / "00000000.png", "mine");
         },
         "is not sszek's list of frames",
         true,
         {".sszek-frames", "00000000.png"}},
        {"an earlier recording, its killed frame, a link and a file of the user's",
         [](const fs::path& f, const fs::path& e) {
             // The summary counts the two listed frames and the passing file apart. The list
             // itself stays in the folder but is not among the "other files".
             earlierRecording(f);
             write(f / kStalePart, "");
             write(f / "notes.txt", "mine");
             fs::create_directory_symlink(e, f / "sub");
         },
         "sszek: removed 2 frames and 1 unfinished frame file of an earlier recording from F; left 2 other files "
         "there: notes.txt, sub",
         false,
         {".sszek-frames", "notes.txt", "sub"}},
        {"a passing file that is still being written, and a link named like a killed one",
         [](const fs::path& f, const fs::path& e) {
             // The id in this name is the test's own, so its process is alive and the file counts
             // as still being written. The link carries an id that cannot be running, but is left
             // because it is a link.
             earlierRecording(f);
             write(f / (".00003000.png." + std::to_string(::getpid()) + "-0.part"), "");
             fs::create_symlink(e / "target.png", f / kStalePart);
         },
         "sszek: removed 2 frames of an earlier recording from F; left 2 other files there: " +
             std::string(kStalePart) + ", .00003000.png." + std::to_string(::getpid()) + "-0.part",
         false,
         {kStalePart, ".00003000.png." + std::to_string(::getpid()) + "-0.part", ".sszek-frames"}},
        {"an empty folder", [](const fs::path&, const fs::path&) {}, "", false, {}},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = dir.path() / "F", elsewhere = dir.path() / "elsewhere";
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
        write(elsewhere / "target.png", "precious");
        c.make(folder, elsewhere);
        // Both snapshots are taken after make, which may itself write into the other folder, so a
        // later difference can only come from the preparation.
        const auto before = entries(folder);
        const auto outside = entries(elsewhere);
        if (c.refused) {
            try {
                shell::prepareFrameFolder(folder);
                ADD_FAILURE() << "the folder was taken";
            } catch (const std::runtime_error& e) {
                std::string line = e.what();
                EXPECT_EQ(line.rfind("sszek: ", 0), 0u) << line;
                EXPECT_EQ(line.find('\n'), std::string::npos) << line;
                // A line that starts with "sszek: " is the full message and is compared exactly; a
                // shorter one is a fragment that only has to occur in it.
                const std::string want = c.line.rfind("sszek: ", 0) == 0 ? c.line : "";
                if (!want.empty()) {
                    // The message holds the path of the temporary folder, which differs from run
                    // to run, so it is put down to the F used in the table.
                    line.replace(line.find(folder.string()), folder.string().size(), "F");
                    EXPECT_EQ(line, want);
                } else {
                    EXPECT_NE(line.find(c.line), std::string::npos) << line;
                }
            }
            EXPECT_EQ(entries(folder), before) << "a refused folder was changed";
        } else {
            const std::string summary = shell::prepareFrameFolder(folder).summary("F");
            EXPECT_EQ(summary, c.line);
            // What stayed is as it was.
            for (const auto& [name, what] : entries(folder)) EXPECT_EQ(what, before.at(name)) << name;
        }
        std::vector<std::string> left;
        for (const auto& [name, what] : entries(folder)) left.push_back(name);
        EXPECT_EQ(left, c.left);
        // Checked for refused and accepted folders alike: removing or writing through a link would
        // show here as a changed target.png.
        EXPECT_EQ(entries(elsewhere), outside) << "a file outside the folder was changed";
    }
}

// Preparing a missing folder reports nothing, as for an empty one, and does not create it.
TEST(FrameFolder, AFolderThatDoesNotExistIsEmpty) {
    TempDir dir;
    EXPECT_EQ(shell::prepareFrameFolder(dir.path() / "new").summary("new"), "");
    EXPECT_FALSE(fs::exists(dir.path() / "new"));
}

TEST(FrameFolder, ALineCutOffInTheListNamesNoFrame) {
    // The list as a recording killed in the middle of noting a frame leaves it.
    TempDir dir;
    earlierRecording(dir.path());
    // Appended without a line end, as the first seven characters of 00003000.png. Only the two
    // complete lines may come back, so the file of that name written next is not taken for a
    // listed frame.
    std::ofstream(dir.path() / shell::kFrameListName, std::ios::app) << "0000300";
    write(dir.path() / "00003000.png", "someone's");
    EXPECT_EQ(shell::readFrameList(dir.path()), (std::vector<std::string>{"00000000.png", "00001000.png"}));
}

}  // namespace
