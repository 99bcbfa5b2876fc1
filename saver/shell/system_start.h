// How the program is started, where the systems differ: its name as the
// command line gives it, the switches a desktop starts a screen saver with,
// and the environment its children inherit.
#pragma once

#include "shell/options.h"

#include <string>

namespace sszek::shell {

// The program's own name: "sszek" for "/usr/bin/sszek" or
// "C:\Windows\System32\sszek.scr".
std::string programNameOf(const char* argv0);

// What the system's screen-saver settings pass, read into `options` after the
// options parser (Windows' "/p HWND", "/c:HWND"); nothing elsewhere. Throws
// UsageError.
void applySystemSwitches(Options& options);

// Sets `name` to `value` in the environment; false (errno set) if it cannot.
bool setEnvironment(const std::string& name, const std::string& value);

}  // namespace sszek::shell
