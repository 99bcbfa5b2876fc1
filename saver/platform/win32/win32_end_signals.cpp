// The end signals on Windows: Ctrl+C, Ctrl+Break and the closing of the
// console the saver was started from. The handler runs on a thread of its
// own; it sets an event that the platform's wait wakes on.
#include "platform/end_signals.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace sszek::platform {
namespace {

std::atomic<bool> caught{false};
std::atomic<int> lastSignal{0};
std::atomic<bool> exitAtOnce{false};
std::atomic<bool> exitWithSignalStatus{false};
win32::Handle event;

// The C runtime's numbers for the console's events, so that a script reads
// the status as it would on Linux.
int signalOf(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGBREAK;
    default: return SIGTERM;
    }
}

[[noreturn]] void exitNow(int signal) {
    if (exitWithSignalStatus) {
        static constexpr char kLine[] = "sszek: a second signal ended the recording before it was finished\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), kLine, sizeof kLine - 1, &written, nullptr);
        std::_Exit(128 + signal);
    }
    std::_Exit(0);
}

BOOL WINAPI onConsoleControl(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (exitAtOnce) exitNow(signalOf(type));
        lastSignal = signalOf(type);
        caught = true;
        if (event) SetEvent(event.get());
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void catchEndSignals() {
    if (event) return;
    event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

bool endSignalCaught() { return caught; }

int lastEndSignal() { return lastSignal; }

std::string endSignalName(int signal) {
    switch (signal) {
    case SIGINT: return "Ctrl+C";
    case SIGBREAK: return "Ctrl+Break";
    case SIGTERM: return "the console's closing";
    default: return "signal " + std::to_string(signal);
    }
}

// Windows waits on the event instead (win32::endSignalEvent).
int endSignalFd() { return -1; }

void clearEndSignal() {
    caught = false;
    if (event) ResetEvent(event.get());
}

void setExitOnEndSignal(bool exit, bool signalStatus) {
    exitWithSignalStatus = signalStatus;
    exitAtOnce = exit;
    if (exit && caught) exitNow(lastSignal);
}

namespace win32 {
void* endSignalEvent() { return event.get(); }
}  // namespace win32

}  // namespace sszek::platform
