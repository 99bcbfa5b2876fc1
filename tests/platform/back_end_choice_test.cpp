// Which back end a start reaches, from the mode, --display and the session's
// two variables: a session with both (Xwayland beside the compositor) is
// where a wrong choice shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/display.h"

namespace {

using sszek::platform::BackEnd;
using sszek::platform::chooseBackEnd;
using sszek::platform::DisplayMode;
using sszek::platform::DisplayOptions;
using sszek::platform::PlatformError;

// The session's variables go in as plain arguments, so no row touches the process's environment
// and no row can affect the next.
TEST(BackEndChoice, FollowsTheModeTheDisplayNamedAndTheSessionsVariables) {
    struct Case {
        const char* what;
        DisplayMode mode;
        std::string displayName;
        const char* x;
        // For x and wayland a null pointer stands for a variable that is not set and "" for one
        // set to nothing. The rows expect the same choice for both: ":0" with "" gives X11, just
        // as ":0" with nullptr does.
        const char* wayland;
        std::optional<BackEnd> expected;  // nullopt: refused
        const char* refusal;              // part of the line when refused
    };
    const Case cases[] = {
        {"both: the compositor", DisplayMode::FullScreen, "", ":0", "wayland-0", BackEnd::Wayland, nullptr},
        {"both, a window: the compositor", DisplayMode::Window, "", ":0", "wayland-0", BackEnd::Wayland, nullptr},
        {"both, the About box: the compositor", DisplayMode::Dialog, "", ":0", "wayland-0", BackEnd::Wayland, nullptr},
        {"both, --display: X", DisplayMode::FullScreen, ":1", ":0", "wayland-0", BackEnd::X11, nullptr},
        {"both, a host's window: X", DisplayMode::Host, "", ":0", "wayland-0", BackEnd::X11, nullptr},
        {"only X", DisplayMode::FullScreen, "", ":0", nullptr, BackEnd::X11, nullptr},
        {"only X, the Wayland variable empty", DisplayMode::Window, "", ":0", "", BackEnd::X11, nullptr},
        {"only Wayland", DisplayMode::FullScreen, "", nullptr, "wayland-0", BackEnd::Wayland, nullptr},
        {"only Wayland, --display: X", DisplayMode::FullScreen, ":1", nullptr, "wayland-0", BackEnd::X11, nullptr},
        {"only Wayland, a host's window", DisplayMode::Host, "", "", "wayland-0", std::nullopt,
         "a screen-saver host's window is an X window"},
        {"none", DisplayMode::FullScreen, "", nullptr, nullptr, std::nullopt, "no display to draw on"},
        {"none, both variables empty", DisplayMode::Window, "", "", "", std::nullopt, "no display to draw on"},
        {"none, --display", DisplayMode::FullScreen, ":3", nullptr, nullptr, BackEnd::X11, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayOptions options;
        options.mode = c.mode;
        options.displayName = c.displayName;
        // A row with an expected back end has a null refusal, so it must leave the loop body here,
        // before the search for that text further down.
        if (c.expected) {
            EXPECT_EQ(chooseBackEnd(options, c.x, c.wayland), *c.expected);
            continue;
        }
        try {
            chooseBackEnd(options, c.x, c.wayland);
            // Reached only when the call returned instead of throwing. ADD_FAILURE does not end
            // the test, so the remaining rows still run.
            ADD_FAILURE() << "not refused";
        } catch (const PlatformError& e) {
            const std::string line = e.what();
            // rfind with position 0 can match only at the very start, so this checks the prefix.
            // The last check keeps the whole message to a single line.
            EXPECT_EQ(line.rfind("sszek: ", 0), 0u) << line;
            EXPECT_NE(line.find(c.refusal), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
    }
}

}  // namespace
