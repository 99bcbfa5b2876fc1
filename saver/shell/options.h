// The command line of sszek. Every option takes one dash or two, as the
// options of xscreensaver's hacks do; a value follows its option as the next
// argument or after "=". Nothing here depends on the window system.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sszek::shell {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class RunMode { FullScreen, Window, Record, Host };

struct Options {
    RunMode mode = RunMode::FullScreen;
    platform::PixelSize windowSize{640, 480};
    std::string recordPath;
    double durationSeconds = 60;
    platform::PixelSize recordSize{640, 480};
    // The monitors of a recording, in its pixels; empty: one of recordSize.
    std::vector<platform::PixelRect> recordMonitors;
    int rate = 20;  // frames per second of a video recording
    std::optional<std::uint16_t> seed;
    std::optional<std::time_t> startTime;
    std::optional<std::string> desktopFile;
    std::int16_t scene = 0;
    std::uint64_t hostWindow = 0;        // 0 with Host: the root window
    std::optional<std::string> display;  // the X display to draw on, instead of $DISPLAY
    bool showFrameRate = false;
    bool help = false;
    bool version = false;
    // Everything after the program name, joined by blanks, as the load
    // handler sees it ("/c" alone opens the About box).
    std::string commandLine;
};

// Throws UsageError with a one-line message starting "sszek: ".
// `hostWindowEnv` is $XSCREENSAVER_WINDOW, or null: the host's window when
// neither --window-id nor another mode names one, with --root too, as a host
// that says --root still hands over its window. `sceneExists` tells which
// scene numbers --scene accepts.
Options parseOptions(const std::vector<std::string>& args, const char* hostWindowEnv,
                     const std::function<bool(int)>& sceneExists);

std::string usageText();

// Throws UsageError: "sszek: WHAT; try 'sszek --help' for more information".
[[noreturn]] void usageError(const std::string& what);

// `text` in single quotes, made printable (printable.h), so that a message
// quoting it stays on one line and sends the terminal nothing it acts on.
std::string quoted(const std::string& text);

}  // namespace sszek::shell
