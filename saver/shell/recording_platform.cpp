#include "shell/recording_platform.h"

#include "platform/end_signals.h"
#include "shell/files.h"

namespace sszek::shell {

// The end signals (SIGINT, SIGTERM, SIGHUP; Ctrl+C and the console's closing
// on Windows) are caught from the program's first moment; one that came
// before the recording began stops it at its start.
RecordingPlatform::RecordingPlatform(platform::ScreenInfo screen) : surface_(screen) {
    platform::catchEndSignals();
    files::letFileSizeLimitFailWrites();
}

RecordingPlatform::~RecordingPlatform() { platform::setExitOnEndSignal(false); }

bool RecordingPlatform::stopRequested() { return platform::endSignalCaught(); }

std::optional<platform::InputEvent> RecordingPlatform::waitInput(std::optional<std::chrono::milliseconds> timeout) {
    if (stopRequested() && cutBy_ == 0) {
        cutBy_ = platform::lastEndSignal();
        // The recording now finishes what it has; a second signal ends the
        // program at once, for one that cannot finish.
        platform::clearEndSignal();
        platform::setExitOnEndSignal(true, true);
        return platform::InputEvent{platform::InputKind::Close};
    }
    return surface_.waitInput(timeout);
}

}  // namespace sszek::shell
