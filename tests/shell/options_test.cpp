// The command line: what each accepted form means, and the one line and the
// usage status every wrong one gets.
#include <gtest/gtest.h>

#include "shell/options.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace sszek;
using shell::Options;
using shell::RunMode;

// Passed to parseOptions as the test for which scene numbers exist: 0 to 6 and 99. The gap
// matters, since 7 is a well-formed number that must still be refused by "--scene 7", while
// "--scene 99" is accepted.
bool sceneExists(int n) { return (n >= 0 && n <= 6) || n == 99; }

// The value of the host's variable goes in as an argument, so a case sets it without touching the
// process's environment. The nullptr default stands for a variable that is not set.
Options parse(const std::vector<std::string>& args, const char* hostWindowEnv = nullptr) {
    return shell::parseOptions(args, hostWindowEnv, sceneExists);
}

// One accepted command line. A case checks just the fields it is about, so a wrong value in
// another field passes here unnoticed.
struct Good {
    std::vector<std::string> args;
    const char* hostWindowEnv;
    // Returns void and reports through EXPECT macros, so one case can look at several fields and
    // show each one that is wrong.
    std::function<void(const Options&)> check;
};

TEST(Options, AcceptedCommandLines) {
    using Size = platform::PixelSize;
    // Rows mix one dash with two, and "--name value" with "--name=value", because these spellings
    // must mean the same. A new option needs a row for its plain form and, if it takes a value,
    // one for the "=" form.
    const std::vector<Good> cases = {
        {{},
         nullptr,
         [](const Options& o) {
             // With neither arguments nor a host variable the saver fills the screen. The other
             // modes each need something to ask for them.
             EXPECT_EQ(o.mode, RunMode::FullScreen);
             EXPECT_FALSE(o.showFrameRate);
         }},
        {{"/s"},
         nullptr,
         [](const Options& o) {
             EXPECT_EQ(o.mode, RunMode::FullScreen);
             // A slash switch is no option here: it is kept as text in commandLine and leaves the
             // mode alone.
             EXPECT_EQ(o.commandLine, "/s");
         }},
        {{"/p", "123"},
         nullptr,
         [](const Options& o) {
             // Still FullScreen although "/p" asks for a preview: parsing just stores the words.
             // The mode turns to Host when applyScreenSaverSwitches reads commandLine afterwards,
             // as host_window_id_test.cpp does.
             EXPECT_EQ(o.mode, RunMode::FullScreen);
             // The words are joined by one space, so {"/p", "123"} becomes "/p 123".
             EXPECT_EQ(o.commandLine, "/p 123");
         }},
        {{"/c"}, nullptr, [](const Options& o) { EXPECT_EQ(o.commandLine, "/c"); }},
        {{"-window"},
         nullptr,
         [](const Options& o) {
             EXPECT_EQ(o.mode, RunMode::Window);
             // The size after --window is optional, and 640x480 stands in when none is given. The
             // extra parentheses keep the comma inside the braces from splitting the macro's
             // arguments.
             EXPECT_EQ(o.windowSize, (Size{640, 480}));
         }},
        {{"--window", "800x600"},
         nullptr,
         [](const Options& o) {
             EXPECT_EQ(o.mode, RunMode::Window);
             // The next word is taken as the size because it looks like one. "/s", further down,
             // does not and is left over.
             EXPECT_EQ(o.windowSize, (Size{800, 600}));
         }},
        {{"--window=800x600"},
         nullptr,
         [](const Options& o) {
             EXPECT_EQ(o.windowSize, (Size{800, 600}));
         }},
        {{"-window", "1024x768", "-fps"},
         nullptr,
         [](const Options& o) {
             EXPECT_EQ(o.windowSize, (Size{1024, 768}));
             // Taking 1024x768 as the size must not end the parse: the option behind it still
             // counts.
             EXPECT_TRUE(o.showFrameRate);
         }},
        // Not a size: the argument after --window is left to run the saver.
        {{"--window", "/s"},
         nullptr,
         [](const Options& o) {
             EXPECT_EQ(o.mode, RunMode::Window);
             EXPECT_EQ(o.windowSize, (Size{640, 480}));
         }},
        {{"-root"},
         nullptr,
         [](const Options& o) {
             EXPECT_EQ(o.mode, RunMode::Host);
             // 0 means that no window id was given, so the root window is drawn on. It cannot be
             // confused with a typed id, because "--window-id 0" is refused.
             EXPECT_EQ(o.hostWindow, 0u);
         }},
        {{"--root", "--fps"},
         nullptr,
         [](const Options& o) {
             EXPECT_EQ(o.mode, RunMode::Host);
             EXPECT_TRUE(o.showFrameRate);
         }},
        {{"-fps", "-no-fps"}, nullptr, [](const Options& o) { EXPECT_FALSE(o.showFrameRate); }},
        {{"-window-id", "0x50d"},
         nullptr,
         [](const Options& o) {
             EXPECT_EQ(o.mode, RunMode::Host);
             // 0x50d is 5 * 256 + 13 = 1293, the same window that the next case gives in decimal.
             EXPECT_EQ(o.hostWindow, 0x50du);
         }},
        {{"--window-id=1293"}, nullptr, [](const Options& o) { EXPECT_EQ(o.hostWindow, 1293u); }},
        {{},
         "0x1e00007",
         [](const Options& o) {
             // The variable alone is enough to move the mode from FullScreen to Host; no option
             // has to be given with it.
             EXPECT_EQ(o.mode, RunMode::Host);
             EXPECT_EQ(o.hostWindow, 0x1e00007u);
         }},
        // A host that says --root still hands over its window.
        {{"--root"},
         "0x1e00007",
         [](const Options& o) {
             EXPECT_EQ(o.mode, RunMode::Host);
             EXPECT_EQ(o.hostWindow, 0x1e00007u);
         }},
        // A window or a recording asked for on the command line wins over the host's variable.
        {{"--window"}, "0x1e00007", [](const Options& o) { EXPECT_EQ(o.mode, RunMode::Window); }},
        {{"-display", ":7"}, nullptr, [](const Options& o) { EXPECT_EQ(o.display, ":7"); }},
        {{"--display=host:0.1"}, nullptr, [](const Options& o) { EXPECT_EQ(o.display, "host:0.1"); }},
        {{"--seed", "0"}, nullptr, [](const Options& o) { EXPECT_EQ(o.seed, 0); }},
        {{"-seed=65535"}, nullptr, [](const Options& o) { EXPECT_EQ(o.seed, 65535); }},
        {{"--scene", "99"}, nullptr, [](const Options& o) { EXPECT_EQ(o.scene, 99); }},
        {{"--desktop", "-"}, nullptr, [](const Options& o) { EXPECT_EQ(o.desktopFile, "-"); }},
        {{"--record", "out", "--duration", "2.5", "--size", "320x240", "--rate", "5", "--start-time",
          "2024-01-01T01:01:01", "--seed", "7", "--fps"},
         nullptr,
         [](const Options& o) {
             EXPECT_EQ(o.mode, RunMode::Record);
             EXPECT_EQ(o.recordPath, "out");
             // Compared exactly, without a tolerance, because 2.5 has an exact binary form. The
             // same goes for 0.5 below; a value such as 0.1 would need more care.
             EXPECT_EQ(o.durationSeconds, 2.5);
             EXPECT_EQ(o.recordSize, (Size{320, 240}));
             EXPECT_EQ(o.rate, 5);
             // Checks only that a time was read, not which one.
             EXPECT_TRUE(o.startTime.has_value());
             EXPECT_EQ(o.seed, 7);
             EXPECT_TRUE(o.showFrameRate);
         }},
        {{"-record=show.mp4", "-duration=.5"},
         nullptr,
         [](const Options& o) {
             EXPECT_EQ(o.recordPath, "show.mp4");
             // A fraction may start with its point: ".5" is half a second.
             EXPECT_EQ(o.durationSeconds, 0.5);
         }},
        // After "=" a value is taken as it is, even one that starts with dashes.
        {{"--record=--odd"}, nullptr, [](const Options& o) { EXPECT_EQ(o.recordPath, "--odd"); }},
        {{"--record", "out"},
         "0x1e00007",
         [](const Options& o) {
             // The variable would mean Host mode by itself, but a recording asked for on the
             // command line wins and is no clash between modes.
             EXPECT_EQ(o.mode, RunMode::Record);
             EXPECT_FALSE(o.showFrameRate);
         }},
        // A unique beginning of an option's name is that option.
        {{"--record", "o", "--size", "3200x1080", "--monitors", "1920x1080+0+0,1280x1024+1920+0"},
         nullptr,
         [](const Options& o) {
             // The text puts the size first and the position second, while the rectangle holds x,
             // y, width, height: "1280x1024+1920+0" becomes {1920, 0, 1280, 1024}. The second
             // monitor begins at the column where the first ends, which is no overlap, and 1920 +
             // 1280 = 3200 just fits the recording's width.
             const std::vector<platform::PixelRect> want{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
             EXPECT_EQ(o.recordMonitors, want);
         }},
        {{"--vers"}, nullptr, [](const Options& o) { EXPECT_TRUE(o.version); }},
        {{"-h"}, nullptr, [](const Options& o) { EXPECT_TRUE(o.help); }},
        {{"--", "--window"}, nullptr, [](const Options& o) { EXPECT_EQ(o.mode, RunMode::FullScreen); }},
    };
    for (const Good& c : cases) {
        std::string line;
        // Each argument gets its own brackets, so an empty one or one with spaces can be told
        // apart in a failure's trace, as in "sszek [--window] [800x600]".
        for (const auto& a : c.args) line += " [" + a + "]";
        SCOPED_TRACE("sszek" + line);
        // Without the catch, one refused row would end the whole test and the rows after it would
        // not run.
        try {
            c.check(parse(c.args, c.hostWindowEnv));
        } catch (const shell::UsageError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

struct Bad {
    std::vector<std::string> args;
    // nullptr in the rows about arguments. A row with no arguments and a value here shows that the
    // error names the variable instead of an option.
    const char* hostWindowEnv;
    std::string line;  // without the closing "; try 'sszek --help' for more information"
};

TEST(Options, WrongCommandLinesAreOneLineEach) {
    // Errors give an option's full name with two dashes, however it was typed: "-fps=1" is
    // answered with "--fps takes no value". The large window ids catch a parser that cuts to 32
    // bits: 0x10000050d would turn into 0x50d and pass. Of the monitor rows, 1921 + 1280 = 3201 is
    // one pixel past 3200, and 1900 lies 20 columns inside the first monitor. A trailing comma
    // leaves an empty last entry, hence the '' in that message.
    const std::vector<Bad> cases = {
        {{"--frob"}, nullptr, "unknown option '--frob'"},
        {{"-x"}, nullptr, "unknown option '-x'"},
        {{"--fo\no"}, nullptr, "unknown option '--fo\\no'"},
        {{"--r"}, nullptr, "'--r' could be --root, --record or --rate"},
        {{"--root=yes"}, nullptr, "--root takes no value, not '--root=yes'"},
        {{"--help=x"}, nullptr, "--help takes no value, not '--help=x'"},
        {{"-fps=1"}, nullptr, "--fps takes no value, not '-fps=1'"},
        {{"--fps", "5"},
         nullptr,
         "--fps takes no value (it shows the frame rate); a video's frames per second are --rate 5"},
        {{"--record"}, nullptr, "--record needs a value"},
        {{"-seed"}, nullptr, "--seed needs a value"},
        {{"--record", "--duration", "2"}, nullptr, "--record needs a value before the next option '--duration'"},
        {{"--record="}, nullptr, "--record needs a folder or a video file name"},
        {{"--record", "a\nb"}, nullptr, "--record takes no control characters, not 'a\\nb'"},
        {{"--desktop", "x\x1b[2J.png"}, nullptr, "--desktop takes no control characters, not 'x\\x1b[2J.png'"},
        // Eight-bit and UTF-8 C1 controls, and bytes that are no UTF-8, are
        // escaped where they are shown.
        {{"--scene",
          "\x9b"
          "2J"},
         nullptr,
         "--scene takes a whole number from 0 to 32767, not '\\x9b2J'"},
        {{"--seed",
          "\xc2\x9b"
          "1"},
         nullptr,
         "--seed takes a whole number from 0 to 65535, not '\\xc2\\x9b1'"},
        {{"--frob\xff"}, nullptr, "unknown option '--frob\\xff'"},
        {{"--window-id", "-1"}, nullptr, "--window-id takes an X window id, decimal or 0x hex, not '-1'"},
        {{"--window-id", "0x10000050d"},
         nullptr,
         "--window-id takes an X window id, decimal or 0x hex, not '0x10000050d'"},
        {{"--window-id", "4294967296"},
         nullptr,
         "--window-id takes an X window id, decimal or 0x hex, not '4294967296'"},
        {{"--window-id", "0"}, nullptr, "--window-id takes an X window id, decimal or 0x hex, not '0'"},
        {{"--window-id", " 12"}, nullptr, "--window-id takes an X window id, decimal or 0x hex, not ' 12'"},
        {{"--window-id", "0x"}, nullptr, "--window-id takes an X window id, decimal or 0x hex, not '0x'"},
        {{}, "0x-5", "XSCREENSAVER_WINDOW takes an X window id, decimal or 0x hex, not '0x-5'"},
        {{"--record", "o", "--size", " 640x480"}, nullptr, "--size takes WIDTHxHEIGHT, e.g. 640x480, not ' 640x480'"},
        {{"--record", "o", "--size", "+640x480"}, nullptr, "--size takes WIDTHxHEIGHT, e.g. 640x480, not '+640x480'"},
        {{"--record", "o", "--size", "640x480 "}, nullptr, "--size takes WIDTHxHEIGHT, e.g. 640x480, not '640x480 '"},
        {{"--record", "o", "--size", "8x8"}, nullptr, "--size width takes a whole number from 16 to 16384, not '8'"},
        {{"--window", "800X600"}, nullptr, "--window takes WIDTHxHEIGHT, e.g. 640x480, not '800X600'"},
        {{"--window="}, nullptr, "--window takes WIDTHxHEIGHT, e.g. 640x480, not ''"},
        {{"--record", "o", "--start-time", "2024-1-1T1:1:1"},
         nullptr,
         "--start-time takes a local time as YYYY-MM-DDTHH:MM:SS, not '2024-1-1T1:1:1'"},
        {{"--record", "o", "--start-time", "2024-02-30T00:00:00"},
         nullptr,
         "--start-time takes a local time as YYYY-MM-DDTHH:MM:SS, not '2024-02-30T00:00:00'"},
        {{"--record", "o", "--duration", " 2"},
         nullptr,
         "--duration takes a number of seconds above 0 and up to a week, not ' 2'"},
        {{"--record", "o", "--duration", "inf"},
         nullptr,
         "--duration takes a number of seconds above 0 and up to a week, not 'inf'"},
        {{"--record", "o", "--duration", "1e3"},
         nullptr,
         "--duration takes a number of seconds above 0 and up to a week, not '1e3'"},
        {{"--record", "o", "--duration", "0"},
         nullptr,
         "--duration takes a number of seconds above 0 and up to a week, not '0'"},
        {{"--record", "o", "--rate", "0"}, nullptr, "--rate takes a whole number from 1 to 120, not '0'"},
        {{"--seed", "-1"}, nullptr, "--seed takes a whole number from 0 to 65535, not '-1'"},
        {{"--seed", "99999999999999999999999"},
         nullptr,
         "--seed takes a whole number from 0 to 65535, not '99999999999999999999999'"},
        {{"--scene", "7"}, nullptr, "--scene takes a scene number (1 to 6, or 99), not '7'"},
        {{"--display="}, nullptr, "--display needs the name of an X display, e.g. :0"},
        {{"--duration", "2"}, nullptr, "--duration only applies to --record"},
        {{"--rate", "5"}, nullptr, "--rate only applies to --record"},
        {{"--record", "o", "--size", "3200x1080", "--monitors", "1920x1080+0+0,1280x1024+1921+0"},
         nullptr,
         "--monitors: the monitor 1280x1024+1921+0 lies outside the recording's 3200x1080; give a larger --size"},
        {{"--record", "o", "--size", "3200x1080", "--monitors", "1920x1080+0+0,1280x1024+1900+0"},
         nullptr,
         "--monitors: the monitor 1280x1024+1900+0 overlaps 1920x1080+0+0; place each monitor beside the others"},
        {{"--record", "o", "--monitors", ""},
         nullptr,
         "--monitors takes monitors as WIDTHxHEIGHT+X+Y separated by commas, e.g. 1920x1080+0+0,1280x1024+1920+0 "
         "(each at least 16x16); '' is not one"},
        {{"--record", "o", "--monitors", "640x480+0+0,"},
         nullptr,
         "--monitors takes monitors as WIDTHxHEIGHT+X+Y separated by commas, e.g. 1920x1080+0+0,1280x1024+1920+0 "
         "(each at least 16x16); '' is not one"},
        {{"--record", "o", "--monitors", "640x480-0+0"},
         nullptr,
         "--monitors takes monitors as WIDTHxHEIGHT+X+Y separated by commas, e.g. 1920x1080+0+0,1280x1024+1920+0 "
         "(each at least 16x16); '640x480-0+0' is not one"},
        {{"--record", "o", "--monitors", "8x8+0+0"},
         nullptr,
         "--monitors takes monitors as WIDTHxHEIGHT+X+Y separated by commas, e.g. 1920x1080+0+0,1280x1024+1920+0 "
         "(each at least 16x16); '8x8+0+0' is not one"},
        {{"--monitors", "640x480+0+0"}, nullptr, "--monitors only applies to --record"},
        {{"--window", "--root"}, nullptr, "choose one of --record, --window and --root/--window-id"},
        {{"--record", "o", "-window-id", "5"}, nullptr, "choose one of --record, --window and --root/--window-id"},
    };
    for (const Bad& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += " [" + a + "]";
        SCOPED_TRACE("sszek" + line);
        try {
            parse(c.args, c.hostWindowEnv);
            // Reached only if parse did not throw. The trace above says which command line got
            // through.
            ADD_FAILURE() << "accepted";
        } catch (const shell::UsageError& e) {
            // Compares the whole message, prefix and closing hint included, so an added line or a
            // raw control character in the quoted text fails too.
            EXPECT_EQ(std::string(e.what()), "sszek: " + c.line + "; try 'sszek --help' for more information");
        }
    }
}

// The refused parse comes first on purpose, since it leaves by an exception and so must not leave
// anything behind for the next call.
TEST(Options, ParsesTheSameWayEveryTime) {
    // The C library's parser keeps its place between calls; a second parse
    // must start from the beginning.
    EXPECT_THROW(parse({"--record"}), shell::UsageError);
    EXPECT_EQ(parse({"--window", "800x600"}).windowSize, (platform::PixelSize{800, 600}));
    // A different size from the call before, so a result carried over would show up as 800x600.
    EXPECT_EQ(parse({"--window", "320x200"}).windowSize, (platform::PixelSize{320, 200}));
}

TEST(Options, QuotedKeepsAMessageOnOneLine) {
    // Printable text beyond ASCII goes through unchanged; only bytes that could upset a terminal
    // or the line are escaped.
    EXPECT_EQ(shell::quoted("plain 名前"), "'plain 名前'");
    // Newline, tab and carriage return get their short names, other control bytes two hex digits.
    // A backslash is not doubled, so the result is for reading and cannot be turned back with
    // certainty. The literal is split after \x7f because a hex escape would otherwise take in the
    // "f" that follows.
    EXPECT_EQ(shell::quoted("a\nb\tc\rd\\e\x7f"
                            "f\x01"),
              "'a\\nb\\tc\\rd\\e\\x7ff\\x01'");
    // Three kinds of byte: a lone 0x9b, the pair c2 9b that is valid UTF-8 for a control
    // character, and 0xff, which UTF-8 never uses. Each byte is escaped by itself, so the pair
    // comes out as two escapes.
    EXPECT_EQ(shell::quoted("\x9b"
                            "2J\xc2\x9b\xff"),
              "'\\x9b2J\\xc2\\x9b\\xff'");
}

}  // namespace
