// SIGHUP, SIGTERM and SIGINT end the show cleanly, whenever they come: the
// program catches them first thing, before any window or library is set up,
// and the platform reports a caught one as a Close.
#pragma once

namespace sszek::platform {

// Installs the handlers; idempotent. Call at the top of main().
void catchEndSignals();

// Whether an end signal came since the last clearEndSignal().
bool endSignalCaught();

// Readable while an end signal is pending, for waits that sleep on several
// descriptors; -1 before catchEndSignals().
int endSignalFd();

// Forgets a caught signal once it has been reported.
void clearEndSignal();

// While set, an end signal ends the process at once with status 0, for the
// spans in which the program waits inside a library that would not return.
void setExitOnEndSignal(bool exitAtOnce);

}  // namespace sszek::platform
