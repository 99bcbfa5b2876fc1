/*
 * Builds the line printed when a signal ends a recording early, worded by whether the output is
 * one video or a folder of frames.
 */
#include "shell/recording_end.h"

#include <cstdio>

namespace sszek::shell {

std::string cutRecordingLine(const CutRecording& cut) {
    char times[96];
    // 12345 ms of 60 s reads "12.345 s of its 60 s".
    std::snprintf(times, sizeof times, "%.3f s of its %g s", static_cast<double>(cut.at) / 1000.0, cut.askedSeconds);
    const std::string frames = std::to_string(cut.frames) + (cut.frames == 1 ? " frame" : " frames");
    std::string line = "sszek: " + cut.signalName + " cut the recording short at " + times + "; ";
    if (cut.video)
        line += cut.output + " holds the show up to there (" + frames + ")";
    else
        line += cut.output + " holds its " + frames + " up to there";
    return line;
}

}  // namespace sszek::shell
