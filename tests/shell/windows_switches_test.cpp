// The switches of the Windows desktop, read into the saver's options.
#include "shell/windows_switches.h"

#include <gtest/gtest.h>

namespace {

using sszek::shell::Options;
using sszek::shell::RunMode;

Options withCommandLine(const std::string& line) {
    Options o;
    o.commandLine = line;
    return o;
}

TEST(WindowsSwitches, PreviewAndSettingsSwitches) {
    // The last three fields are what the options must hold after the call, which edits them in
    // place.
    struct Case {
        std::string line;
        RunMode mode;
        std::uint64_t window;
        std::string commandLine;
    };
    // The window number may follow a space or a colon, in decimal or hexadecimal: 0x4d2 is 4*256 +
    // 13*16 + 2 = 1234. After /c the number is dropped and the bare switch stays. /pause shares
    // its first letters with the preview switch but must pass through untouched.
    const Case cases[] = {
        {"/p 1234", RunMode::Host, 1234, "/p 1234"},
        {"/p:1234", RunMode::Host, 1234, "/p:1234"},
        {"/p 0x4d2", RunMode::Host, 1234, "/p 0x4d2"},
        {"/c", RunMode::FullScreen, 0, "/c"},
        {"/c:4321", RunMode::FullScreen, 0, "/c"},
        {"/c 99", RunMode::FullScreen, 0, "/c"},
        // The letters count as written, as the load handler compares "/c":
        // in upper case they are any other argument, which runs the saver.
        {"/C", RunMode::FullScreen, 0, "/C"},
        {"/C:4321", RunMode::FullScreen, 0, "/C:4321"},
        {"/P 66", RunMode::FullScreen, 0, "/P 66"},
        {"/s", RunMode::FullScreen, 0, "/s"},
        {"/S", RunMode::FullScreen, 0, "/S"},
        {"", RunMode::FullScreen, 0, ""},
        {"/pause", RunMode::FullScreen, 0, "/pause"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Options o = withCommandLine(c.line);
        sszek::shell::applyScreenSaverSwitches(o);
        EXPECT_EQ(o.mode, c.mode);
        EXPECT_EQ(o.hostWindow, c.window);
        EXPECT_EQ(o.commandLine, c.commandLine);
    }
}

TEST(WindowsSwitches, PreviewWithoutAWindowIsAUsageError) {
    // Zero is refused like a missing number, and 12x is refused whole instead of being read as
    // window 12.
    for (const std::string line : {"/p", "/p:", "/p abc", "/p 12x", "/p 0", "/p 010x", "/p -1"}) {
        SCOPED_TRACE(line);
        Options o = withCommandLine(line);
        EXPECT_THROW(sszek::shell::applyScreenSaverSwitches(o), sszek::shell::UsageError);
    }
}

// From default options such a text is cut to /c; with Record set beforehand it must come through
// whole.
TEST(WindowsSwitches, OtherModesKeepTheirCommandLine) {
    Options o = withCommandLine("/c:12");
    o.mode = RunMode::Record;
    sszek::shell::applyScreenSaverSwitches(o);
    EXPECT_EQ(o.commandLine, "/c:12");
}

}  // namespace
