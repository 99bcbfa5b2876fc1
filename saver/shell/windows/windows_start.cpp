/*
 * Supplies the Windows side of program start: the program's name, the screen-saver switches and
 * the environment.
 */
#include "shell/form.h"
#include "shell/system_start.h"
#include "shell/windows_switches.h"

#include <cstdlib>

namespace sszek::shell {

const char* const kAphorismLibrary = "zekdll2.dll";

std::string programNameOf(const char* argv0) {
    // "C:\Windows\System32\sszek.scr" is the program "sszek".
    std::string s = argv0 ? argv0 : "sszek";
    // Without a separator npos + 1 wraps to 0, which keeps the whole name.
    s = s.substr(s.find_last_of("/\\") + 1);
    const auto dot = s.find_last_of('.');
    // A leading dot is kept, so ".scr" does not become empty.
    if (dot != std::string::npos && dot > 0) s.erase(dot);
    return s;
}

void applySystemSwitches(Options& options) { applyScreenSaverSwitches(options); }

bool setEnvironment(const std::string& name, const std::string& value) {
    return ::_putenv_s(name.c_str(), value.c_str()) == 0;
}

}  // namespace sszek::shell
