#include <SDL.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/end_signals.h"
#include "platform/sdl/sdl_platform.h"

namespace sszek::platform::sdl {
namespace {

volatile std::sig_atomic_t boxShowing = 0;
pid_t boxParent = 0;

// SDL shows its box from a child process; the child must not outlive us.
void onFork() {
    if (!boxShowing) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != boxParent) ::_exit(0);  // we died before the line above
}

}  // namespace

bool showMessageBox(std::string_view title, std::string_view text) {
    static const bool forkHook = ::pthread_atfork(nullptr, nullptr, &onFork) == 0;
    (void)forkHook;
    const std::string t(title), m(text);
    boxParent = ::getpid();
    boxShowing = 1;
    // SDL waits for its child without returning on a signal: an end signal
    // ends us there, and the box with us.
    catchEndSignals();
    setExitOnEndSignal(true);
    const bool shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, t.c_str(), m.c_str(), nullptr) == 0;
    setExitOnEndSignal(false);
    boxShowing = 0;
    return shown;
}

}  // namespace sszek::platform::sdl
