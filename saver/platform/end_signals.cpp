#include "platform/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace sszek::platform {
namespace {

constexpr std::array<int, 3> kEndSignals{SIGHUP, SIGTERM, SIGINT};

volatile std::sig_atomic_t caught = 0;
volatile std::sig_atomic_t lastSignal = 0;
volatile std::sig_atomic_t exitAtOnce = 0;
volatile std::sig_atomic_t exitWithSignalStatus = 0;
// The pipe's ends; the handler writes a byte so that a signal landing just
// before a wait starts still wakes it at once.
int readFd = -1;
volatile int writeFd = -1;

[[noreturn]] void exitNow(int signal) {
    if (exitWithSignalStatus) {
        static constexpr char kLine[] = "sszek: a second signal ended the recording before it was finished\n";
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
        ::_exit(128 + signal);
    }
    ::_exit(0);
}

void onEndSignal(int signal) {
    if (exitAtOnce) exitNow(signal);
    const int savedErrno = errno;
    lastSignal = signal;
    caught = 1;
    const int fd = writeFd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

void catchEndSignals() {
    if (readFd >= 0) return;
    int fds[2];
    // Without the pipe the flag still works; waits then wake at their timeout.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        readFd = fds[0];
        writeFd = fds[1];
    }
    struct sigaction action {};
    action.sa_handler = &onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked wait returns EINTR
    for (int sig : kEndSignals) sigaction(sig, &action, nullptr);
}

bool endSignalCaught() { return caught != 0; }

int lastEndSignal() { return lastSignal; }

std::string endSignalName(int signal) {
    switch (signal) {
    case SIGHUP: return "SIGHUP";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "signal " + std::to_string(signal);
    }
}

int endSignalFd() { return readFd; }

void clearEndSignal() {
    caught = 0;
    if (readFd < 0) return;
    char buffer[64];
    while (::read(readFd, buffer, sizeof buffer) > 0) {
    }
}

void setExitOnEndSignal(bool exit, bool signalStatus) {
    exitWithSignalStatus = signalStatus ? 1 : 0;
    exitAtOnce = exit ? 1 : 0;
    if (exit && caught) exitNow(lastSignal);
}

}  // namespace sszek::platform
