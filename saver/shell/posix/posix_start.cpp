#include "shell/form.h"
#include "shell/system_start.h"

#include <cstdlib>

namespace sszek::shell {

const char* const kAphorismLibrary = "zekdll2.so";

std::string programNameOf(const char* argv0) {
    const std::string s = argv0 ? argv0 : "sszek";
    return s.substr(s.find_last_of('/') + 1);
}

// xscreensaver passes its window through -window-id or the environment, which
// the options parser reads.
void applySystemSwitches(Options&) {}

bool setEnvironment(const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

}  // namespace sszek::shell
