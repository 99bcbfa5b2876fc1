// The real sszek's command line: wrong ones end with one line and status 2,
// output that cannot be written is a failure, and the options that change
// what is shown (-display, -fps, frames of an earlier recording).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using sszek::test::ChildSetup;
using sszek::test::eventually;
using sszek::test::Process;
using sszek::test::readFile;
using sszek::test::TempDir;
namespace fs = std::filesystem;

const std::string kSszek = SSZEK_BIN_DIR "/sszek";
// Red 0, green 0, blue 0x40: the plain surface sszek shows while no scene is on it. The Xvfb tests
// compare whole areas with it, so a single stray pixel counts.
constexpr std::uint32_t kDarkBlue = 0x000040;

// One run of sszek with its standard output sent to `stdoutTo` and its
// standard error kept.
struct SszekRun {
    TempDir dir;
    std::optional<int> status;
    std::string errors;
    // Runs to the end inside the constructor, so status and errors are final once the object
    // exists. `args` comes without the program name and is taken by value, so putting the path in
    // front leaves the caller's list as it was.
    SszekRun(std::vector<std::string> args, const std::string& stdoutTo, std::chrono::seconds limit = 20s) {
        ChildSetup setup;
        setup.outputFile = stdoutTo;
        setup.errorFile = (dir.path() / "stderr").string();
        args.insert(args.begin(), kSszek);
        Process p(args, setup);
        status = p.waitExit(limit);
        // A run past its limit leaves `status` empty, which equals no number, so a caller's check
        // for 0, 1 or 2 fails rather than hangs.
        if (!status) p.signal(SIGKILL);
        errors = readFile(setup.errorFile);
    }
};

// True when the first newline is also the last character: "a\n" passes, "a" and "a\nb\n" do not.
// The empty string needs its own test, since size() - 1 wraps round to npos there, the very value
// find returns when it finds nothing.
bool oneLine(const std::string& s) { return !s.empty() && s.find('\n') == s.size() - 1; }

// The programs started here inherit this process's environment, so tests steer them by changing
// DISPLAY; the fixture remembers the value and puts it back for the tests that follow.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LD_LIBRARY_PATH", SSZEK_LIB_DIR, 1);
        if (const char* d = std::getenv("DISPLAY")) display_ = d;
    }
    void TearDown() override {
        if (display_)
            ::setenv("DISPLAY", display_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }

private:
    // Empty when DISPLAY was not set at all, which TearDown restores by unsetting it; a variable
    // set to "" is kept as such.
    std::optional<std::string> display_;
};

TEST_F(CommandLine, AWrongOneIsOneLineAndStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // Each line is the whole of standard error, newline included. 0x10000050d needs 33 bits and
    // would become 0x50d if cut to 32, so it has to be refused. The newline inside 'one\ntwo'
    // comes back as a backslash and an n, which keeps the message to one line.
    const std::vector<Case> cases = {
        {{"-frob"}, "sszek: unknown option '-frob'; try 'sszek --help' for more information\n"},
        {{"--window-id", "-1"},
         "sszek: --window-id takes an X window id, decimal or 0x hex, not '-1'; try 'sszek --help' for more "
         "information\n"},
        {{"--window-id", "0x10000050d"},
         "sszek: --window-id takes an X window id, decimal or 0x hex, not '0x10000050d'; try 'sszek --help' for more "
         "information\n"},
        {{"--record", "--duration", "2"},
         "sszek: --record needs a value before the next option '--duration'; try 'sszek --help' for more "
         "information\n"},
        {{"--record", "o", "--size", " 640x480"},
         "sszek: --size takes WIDTHxHEIGHT, e.g. 640x480, not ' 640x480'; try 'sszek --help' for more information\n"},
        {{"--record", "o", "--start-time", "2024-1-1T1:1:1"},
         "sszek: --start-time takes a local time as YYYY-MM-DDTHH:MM:SS, not '2024-1-1T1:1:1'; try 'sszek --help' for "
         "more information\n"},
        {{"--root=yes"}, "sszek: --root takes no value, not '--root=yes'; try 'sszek --help' for more information\n"},
        {{"--help=x"}, "sszek: --help takes no value, not '--help=x'; try 'sszek --help' for more information\n"},
        {{"--record", "one\ntwo"},
         "sszek: --record takes no control characters, not 'one\\ntwo'; try 'sszek --help' for more information\n"},
    };
    for (const Case& c : cases) {
        SszekRun run(c.args, "/dev/null");
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors, c.line);
    }
}

TEST_F(CommandLine, OutputThatCannotBeWrittenIsAFailure) {
    ::unsetenv("DISPLAY");  // /c then writes the About text
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--version"}, {"-version"}, {"/c"}}) {
        // /dev/full opens like any file but fails each write for want of space, so the error can
        // show up as late as the flush at exit.
        SszekRun run(args, "/dev/full");
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(oneLine(run.errors)) << run.errors;
        // rfind from position 0 can match only at the start, so this is a test for a prefix.
        EXPECT_EQ(run.errors.rfind("sszek: cannot write ", 0), 0u) << run.errors;
    }
    // The same option with a writable output succeeds silently, which ties the failures above to
    // the output and not to the option.
    SszekRun fine({"--version"}, "/dev/null");
    EXPECT_EQ(fine.status, 0);
    EXPECT_EQ(fine.errors, "");
    // The version says whose it is and under which licence.
    Process version({kSszek, "--version"}, true);
    const std::string out = version.output();
    EXPECT_EQ(version.waitExit(10s), 0);
    EXPECT_EQ(out.rfind("sszek ", 0), 0u) << out;
    EXPECT_NE(out.find("\nCopyright (c) 2026 the SSZEK developers\n"), std::string::npos) << out;
    EXPECT_NE(out.find("MIT License"), std::string::npos) << out;
}

// What a recording left in its folder, but the list of its frames.
std::vector<std::string> framesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != ".sszek-frames") names.push_back(e.path().filename().string());
    // A directory is listed in no particular order. The frame names are padded with zeros to eight
    // digits, so sorting them as text also puts them in order of number.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CommandLine, ARecordingHoldsTheFrameRateOnlyWhenAsked) {
    TempDir dir;
    // Nothing changes on the bare surface for five seconds: one frame, unless
    // the frame-rate line comes up after the first second.
    SszekRun plain({"--record", (dir.path() / "plain").string(), "--duration", "3", "--seed", "1"}, "/dev/null");
    ASSERT_EQ(plain.status, 0) << plain.errors;
    EXPECT_EQ(framesIn(dir.path() / "plain"), std::vector<std::string>{"00000000.png"});
    SszekRun shown({"--record", (dir.path() / "shown").string(), "--duration", "3", "--seed", "1", "-fps"},
                   "/dev/null");
    ASSERT_EQ(shown.status, 0) << shown.errors;
    const auto frames = framesIn(dir.path() / "shown");
    // Must stop the test when it fails, because frames[1] is read next.
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[1], "00001000.png");
}

TEST_F(CommandLine, ARecordingReplacesTheFramesOfAnEarlierOne) {
    TempDir dir;
    const fs::path out = dir.path() / "out";
    // Seven seconds reach past the start of the first scene at five, so there are several frames
    // for the second run to remove.
    SszekRun first({"--record", out.string(), "--duration", "7", "--seed", "1", "--scene", "3"}, "/dev/null");
    ASSERT_EQ(first.status, 0) << first.errors;
    EXPECT_EQ(first.errors, "");
    // Counted before notes.txt is added, so the number matches what the second run reports as
    // removed.
    const std::size_t earlier = framesIn(out).size();
    ASSERT_GT(earlier, 2u);
    // A file that is no frame and must survive. The temporary stream closes at the end of this
    // statement, so the file is complete before sszek looks at the folder.
    std::ofstream(out / "notes.txt") << "mine";

    // One second yields just the first frame, so a leftover of the earlier seven would show in the
    // list.
    SszekRun second({"--record", out.string(), "--duration", "1"}, "/dev/null");
    ASSERT_EQ(second.status, 0) << second.errors;
    EXPECT_EQ(second.errors, "sszek: removed " + std::to_string(earlier) + " frames of an earlier recording from " +
                                 out.string() + "; left 1 other file there: notes.txt\n");
    EXPECT_EQ(framesIn(out), (std::vector<std::string>{"00000000.png", "notes.txt"}));
}

class CommandLineOnXvfb : public CommandLine {
protected:
    void SetUp() override {
        // Goes first so that the DISPLAY remembered is the one from before the server starts.
        CommandLine::SetUp();
        ASSERT_TRUE(sszek::test::haveProgram("import")) << "needs ImageMagick (apt-get install imagemagick)";
        server_ = std::make_unique<sszek::test::Xvfb>("640x480x24");
        ASSERT_TRUE(server_->running()) << server_->problem();
    }
    void TearDown() override {
        // Also runs when SetUp gave up early; resetting an empty pointer does nothing.
        server_.reset();
        CommandLine::TearDown();
    }
    std::unique_ptr<sszek::test::Xvfb> server_;
};

TEST_F(CommandLineOnXvfb, DisplayOptionChoosesTheDisplay) {
    const std::string display = server_->display();
    ::setenv("DISPLAY", ":31999", 1);  // no server there
    // Started while DISPLAY names a display nobody serves, so only the option can lead it to the
    // right one. It has its own copy of the environment, and the switching below does not reach
    // it.
    Process saver({kSszek, "-display", display});
    const bool covered = eventually(
        [&] {
            ::setenv("DISPLAY", display.c_str(), 1);  // for the screenshot
            auto shot = server_->screenshot();
            ::setenv("DISPLAY", ":31999", 1);
            return shot && shot->uniform(0, 0, shot->width, shot->height, kDarkBlue);
        },
        10s);
    ::setenv("DISPLAY", display.c_str(), 1);
    // Does not end the test on failure, so the saver is still told to stop.
    EXPECT_TRUE(covered);
    saver.signal(SIGTERM);
    EXPECT_EQ(saver.waitExit(5s), 0);
}

TEST_F(CommandLineOnXvfb, FpsShowsALineInTheBottomLeftCorner) {
    Process saver({kSszek, "-fps"});
    std::optional<sszek::test::Screenshot> shot;
    // The line comes up after a second; the first scene not before five.
    EXPECT_TRUE(eventually(
        [&] {
            shot = server_->screenshot();
            // The line has a black ground, so the corner pixel is black while the 160 by 20 strip
            // around it is not all black. A screen still wholly black passes the first test and
            // fails the second.
            return shot && shot->pixel(1, 478) == 0 && !shot->uniform(0, 460, 160, 20, 0);
        },
        4s));
    ASSERT_TRUE(shot);
    // With the next check this confines the line to the left 320 columns of the bottom 40 rows;
    // all the rest is bare surface.
    EXPECT_TRUE(shot->uniform(0, 0, 640, 440, kDarkBlue));
    EXPECT_TRUE(shot->uniform(320, 440, 320, 40, kDarkBlue));
    saver.signal(SIGTERM);
    EXPECT_EQ(saver.waitExit(5s), 0);
}

}  // namespace
