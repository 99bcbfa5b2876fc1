#include "shell/recording_platform.h"

#ifdef _WIN32
#include "platform/end_signals.h"
#else
#include <signal.h>
#endif

#include <array>

namespace sszek::shell {

#ifdef _WIN32
// Ctrl+C, Ctrl+Break and the console's closing, as the program caught them
// at its start.
RecordingPlatform::RecordingPlatform(platform::ScreenInfo screen) : surface_(screen) { platform::clearEndSignal(); }
RecordingPlatform::~RecordingPlatform() = default;
bool RecordingPlatform::stopRequested() { return platform::endSignalCaught(); }
#else
namespace {

volatile sig_atomic_t stopSignal = 0;
constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, kSignals.size()> previous{};

extern "C" void onStopSignal(int signal) { stopSignal = signal; }

}  // namespace

RecordingPlatform::RecordingPlatform(platform::ScreenInfo screen) : surface_(screen) {
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls keep a write to ffmpeg or a frame file whole; the reset
    // lets a second signal end a recording that hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous[i]);
    // A file size limit makes a write fail, to be reported, instead of
    // killing the program in the middle of a frame.
    signal(SIGXFSZ, SIG_IGN);
}

RecordingPlatform::~RecordingPlatform() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

bool RecordingPlatform::stopRequested() { return stopSignal != 0; }
#endif

std::optional<platform::InputEvent> RecordingPlatform::waitInput(std::optional<std::chrono::milliseconds> timeout) {
    if (stopRequested() && !closeSent_) {
        closeSent_ = true;
        return platform::InputEvent{platform::InputKind::Close};
    }
    return surface_.waitInput(timeout);
}

}  // namespace sszek::shell
