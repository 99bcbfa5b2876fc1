// What a recording that a signal cut short says: how far it got and what
// it left, so that whoever stopped it knows what they have.
#pragma once

#include "runtime/clock.h"

#include <string>

namespace sszek::shell {

struct CutRecording {
    std::string signalName;  // "SIGTERM"
    runtime::Millis at = 0;  // the show's time when it stopped
    double askedSeconds = 0;
    std::string output;  // the folder or the video file
    long long frames = 0;
    bool video = false;
};

// The one line, starting with "sszek: ".
std::string cutRecordingLine(const CutRecording& cut);

}  // namespace sszek::shell
