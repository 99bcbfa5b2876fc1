// The end signals on Windows: Ctrl+C, Ctrl+Break and the closing of the
// console the saver was started from. The handler runs on a thread of its
// own; it sets an event that the platform's wait wakes on.
#include "platform/end_signals.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

namespace sszek::platform {
namespace {

std::atomic<bool> caught{false};
std::atomic<bool> exitAtOnce{false};
win32::Handle event;

BOOL WINAPI onConsoleControl(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (exitAtOnce) std::_Exit(0);
        caught = true;
        if (event) SetEvent(event.get());
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void catchEndSignals() {
    if (event) return;
    event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

bool endSignalCaught() { return caught; }

// Windows waits on the event instead (win32::endSignalEvent).
int endSignalFd() { return -1; }

void clearEndSignal() {
    caught = false;
    if (event) ResetEvent(event.get());
}

void setExitOnEndSignal(bool exit) {
    exitAtOnce = exit;
    if (exit && caught) std::_Exit(0);
}

namespace win32 {
void* endSignalEvent() { return event.get(); }
}  // namespace win32

}  // namespace sszek::platform
