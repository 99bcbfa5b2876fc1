// SIGHUP, SIGTERM and SIGINT end the show cleanly, whenever they come: the
// program catches them first thing, before any window or library is set up,
// and the platform reports a caught one as a Close.
#pragma once

#include <string>

namespace sszek::platform {

// Installs the handlers; idempotent. Call at the top of main().
void catchEndSignals();

// Whether an end signal came since the last clearEndSignal().
bool endSignalCaught();

// The number of the last end signal that came, kept after clearEndSignal();
// 0 while none has. On Windows Ctrl+C counts as SIGINT, Ctrl+Break as
// SIGBREAK and the console's closing, a logoff or a shutdown as SIGTERM.
int lastEndSignal();

// How a user knows the signal: "SIGTERM"; "Ctrl+C" on Windows.
std::string endSignalName(int signal);

// Readable while an end signal is pending, for waits that sleep on several
// descriptors; -1 before catchEndSignals().
int endSignalFd();

// Forgets a caught signal once it has been reported.
void clearEndSignal();

// While set, an end signal ends the process at once, for the spans in which
// the program waits inside a library that would not return: with status 0,
// as a show ends when its host asks, or, with `signalStatus`, with 128 + the
// signal's number and a line that says so, as a recording that is cut ends.
void setExitOnEndSignal(bool exitAtOnce, bool signalStatus = false);

}  // namespace sszek::platform
