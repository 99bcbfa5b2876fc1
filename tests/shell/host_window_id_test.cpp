// The id of a host's window, by each way it is handed over: --window-id,
// $XSCREENSAVER_WINDOW (alone and with --root) and the Windows preview's
// "/p HWND" and "/p:HWND". Every one reads the same ids and refuses the same
// ones, in one line naming where the id came from.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/host_window_id.h"
#include "shell/options.h"
#include "shell/windows_switches.h"

namespace {

using namespace sszek;
using shell::Options;
using shell::RunMode;

bool sceneExists(int n) { return (n >= 0 && n <= 6) || n == 99; }

std::string hex(std::uint64_t n) {
    std::ostringstream out;
    out << "0x" << std::hex << n;
    return out.str();
}

struct IdCase {
    std::string text;
    std::optional<std::uint64_t> id;  // nullopt: refused
};

std::vector<IdCase> idCases() {
    constexpr std::uint64_t largest = platform::kLargestHostWindowId;
    std::vector<IdCase> cases = {
        {"1234", 1234},
        {"0x50d", 0x50d},
        {"0X50D", 0x50d},
        {"010", 10},  // decimal, never octal
        {"00012", 12},
        {"0x0001e00007", 0x1e00007},
        {"0", std::nullopt},
        {"0x0", std::nullopt},
        {"0x", std::nullopt},
        {"junk", std::nullopt},
        {"12x", std::nullopt},
        {"0x1g", std::nullopt},
        {"0b101", std::nullopt},
        {"1e3", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"0x-5", std::nullopt},
        {"-0x5", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"18446744073709551616", std::nullopt},  // 2^64
        {"0x10000000000000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {hex(largest), largest},
        {std::to_string(largest), largest},
    };
    // Ids are as wide as the system's: 29 bits on X.
    if (largest < UINT64_MAX) {
        cases.push_back({hex(largest + 1), std::nullopt});
        cases.push_back({std::to_string(largest + 1), std::nullopt});
    }
    return cases;
}

// How one way of handing an id over reads `text`: the id, or the usage
// error's line.
struct EntryPoint {
    std::string name;  // as the error names it
    bool takesEmpty;   // an empty value means "none given", not an error
    std::function<Options(const std::string&)> run;
};

std::vector<EntryPoint> entryPoints() {
    return {
        {"--window-id", false,
         [](const std::string& t) {
             return shell::parseOptions({"--window-id", t}, nullptr, sceneExists);
         }},
        {"--window-id", false,
         [](const std::string& t) { return shell::parseOptions({"--window-id=" + t}, nullptr, sceneExists); }},
        {"XSCREENSAVER_WINDOW", true,
         [](const std::string& t) { return shell::parseOptions({}, t.c_str(), sceneExists); }},
        {"XSCREENSAVER_WINDOW", true,
         [](const std::string& t) { return shell::parseOptions({"--root"}, t.c_str(), sceneExists); }},
        // As the Windows build reads its command line: the options, then the switches.
        {"/p", false,
         [](const std::string& t) {
             Options o = shell::parseOptions({"/p:" + t}, nullptr, sceneExists);
             shell::applyScreenSaverSwitches(o);
             return o;
         }},
        {"/p", false,
         [](const std::string& t) {
             Options o;
             o.commandLine = "/p " + t;
             shell::applyScreenSaverSwitches(o);
             return o;
         }},
    };
}

TEST(HostWindowId, EveryEntryPointReadsTheSameIdsAndRefusesTheSameOnes) {
    const std::string kind = platform::kHostWindowIdKind;
    for (const EntryPoint& entry : entryPoints()) {
        for (const IdCase& c : idCases()) {
            SCOPED_TRACE(entry.name + " '" + c.text + "'");
            try {
                const Options o = entry.run(c.text);
                ASSERT_TRUE(c.id.has_value()) << "accepted as " << o.hostWindow;
                EXPECT_EQ(o.mode, RunMode::Host);
                EXPECT_EQ(o.hostWindow, *c.id);
            } catch (const shell::UsageError& e) {
                EXPECT_FALSE(c.id.has_value()) << e.what();
                EXPECT_EQ(std::string(e.what()), "sszek: " + entry.name + " takes " + kind +
                                                     ", decimal or 0x hex, not " + shell::quoted(c.text) +
                                                     "; try 'sszek --help' for more information");
            }
        }
    }
}

TEST(HostWindowId, NoValueIsAnErrorWhereAValueIsDueAndNoWindowWhereItIsNot) {
    for (const EntryPoint& entry : entryPoints()) {
        SCOPED_TRACE(entry.name);
        if (entry.takesEmpty) {
            // An empty variable is one the host did not set: --root draws
            // on the root window, and no option means the full screen.
            EXPECT_EQ(entry.run("").hostWindow, 0u);
        } else {
            EXPECT_THROW(entry.run(""), shell::UsageError);
        }
    }
}

TEST(HostWindowId, TheCommandLinesWindowWinsOverTheHostsVariable) {
    const Options o = shell::parseOptions({"--window-id", "0x50d"}, "junk", sceneExists);
    EXPECT_EQ(o.hostWindow, 0x50du);
    EXPECT_EQ(shell::parseOptions({"--window"}, "junk", sceneExists).mode, RunMode::Window);
    EXPECT_EQ(shell::parseOptions({"--record", "out"}, "junk", sceneExists).mode, RunMode::Record);
}

}  // namespace
