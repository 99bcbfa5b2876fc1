#include "shell/windows_switches.h"

#include <cctype>
#include <charconv>

namespace sszek::shell {
namespace {

// The letter of a switch ("/p", "-P", ...), or 0; `rest` is what follows it.
char switchLetter(const std::string& line, std::string& rest) {
    if (line.size() < 2 || (line[0] != '/' && line[0] != '-')) return 0;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(line[1])));
    rest = line.substr(2);
    if (!rest.empty() && rest[0] != ':' && rest[0] != ' ') return 0;  // "/pause" is no switch
    const std::size_t start = rest.find_first_not_of(": ");
    rest = start == std::string::npos ? "" : rest.substr(start);
    return letter;
}

}  // namespace

void applyScreenSaverSwitches(Options& options) {
    if (options.mode != RunMode::FullScreen) return;
    std::string rest;
    switch (switchLetter(options.commandLine, rest)) {
    case 'p': {
        std::uint64_t window = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), window);
        if (rest.empty() || error != std::errc{} || end != rest.data() + rest.size() || window == 0)
            throw UsageError("sszek: /p needs the handle of the window to draw the preview in, e.g. /p 1234");
        options.mode = RunMode::Host;
        options.hostWindow = window;
        break;
    }
    case 'c':
        options.commandLine = "/c";
        break;
    default:
        break;
    }
}

}  // namespace sszek::shell
