#include "shell/windows_switches.h"

#include "shell/host_window_id.h"

namespace sszek::shell {
namespace {

// The letter of a switch ("/p", "/c", ...), or 0; `rest` is what follows it.
char switchLetter(const std::string& line, std::string& rest) {
    if (line.size() < 2 || line[0] != '/') return 0;
    rest = line.substr(2);
    if (!rest.empty() && rest[0] != ':' && rest[0] != ' ') return 0;  // "/pause" is no switch
    const std::size_t start = rest.find_first_not_of(": ");
    rest = start == std::string::npos ? "" : rest.substr(start);
    return line[1];
}

}  // namespace

void applyScreenSaverSwitches(Options& options) {
    if (options.mode != RunMode::FullScreen) return;
    std::string rest;
    switch (switchLetter(options.commandLine, rest)) {
    case 'p':
        options.hostWindow = parseHostWindowId("/p", rest);
        options.mode = RunMode::Host;
        break;
    case 'c': options.commandLine = "/c"; break;
    default: break;
    }
}

}  // namespace sszek::shell
