// An end signal sent to a platform's blocked wait, in a child process of its
// own (the signal handlers are the process's): how the wait ended.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/end_signals.h"
#include "platform/platform.h"

namespace sszek::test {

// What the child did once it had `sig`: WaitEnd::Close when its wait with no
// timeout returned Close and it exited, otherwise what became of it.
enum class WaitEnd { Close, KilledBySignal, OtherExit, StillWaiting, NoChild };

// Forks a child that catches the end signals, opens a platform with `open`,
// shows it and waits for input without a timeout; sends `sig` once it waits.
inline WaitEnd sendEndSignalToWait(const std::function<std::unique_ptr<platform::Platform>()>& open, int sig) {
    using namespace std::chrono_literals;
    int ready[2];
    if (::pipe(ready) != 0) return WaitEnd::NoChild;
    const pid_t child = ::fork();
    if (child < 0) return WaitEnd::NoChild;
    if (child == 0) {
        platform::catchEndSignals();
        auto p = open();
        p->show();
        [[maybe_unused]] auto n = ::write(ready[1], "r", 1);
        for (;;)
            if (auto e = p->waitInput(std::nullopt); e && e->kind == platform::InputKind::Close) ::_exit(42);
    }
    ::close(ready[1]);
    char c = 0;
    const bool waiting = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (waiting) {
        std::this_thread::sleep_for(100ms);  // let it settle into the wait
        ::kill(child, sig);
    }
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 1000 && done == 0; ++i) {
        done = ::waitpid(child, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(10ms);
    }
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return WaitEnd::StillWaiting;
    }
    if (WIFSIGNALED(status)) return WaitEnd::KilledBySignal;
    return WIFEXITED(status) && WEXITSTATUS(status) == 42 ? WaitEnd::Close : WaitEnd::OtherExit;
}

}  // namespace sszek::test
