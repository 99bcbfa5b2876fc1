// One run of ffmpeg as a child process: frames go to its standard input, and
// what it says on standard error is kept (the last few kilobytes) to report
// in our own line when it fails. It runs in a process group of its own, so a
// Ctrl-C at the terminal reaches only us, and we end the video ourselves.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sszek::shell {

class FfmpegProcess {
public:
    // argv[0] is the program, a path or a name found on PATH (never in the
    // current folder for an empty entry). Throws FfmpegMissing (see
    // video_recorder.h) or std::runtime_error with a complete message.
    explicit FfmpegProcess(std::vector<std::string> argv);
    // Stops a run that was not finished: its input is closed, it is asked to
    // end and waited for, so no ffmpeg outlives us.
    ~FfmpegProcess();
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    // Writes all of `data`; false as soon as ffmpeg has stopped reading
    // (it ended or failed).
    bool write(const void* data, std::size_t size);
    // Closes its input and waits for it: its exit status, 128 + the signal
    // that ended it, or -1.
    int finish();
    // Ends a run whose output is not wanted any more, without letting it
    // finish its encoding; returns as finish does.
    int abandon();
    // The last line it wrote on standard error, cleaned up for one line;
    // empty when it said nothing.
    std::string lastWords() const;

private:
    void readErrors(bool wait);
    int reap();

    pid_t child_ = -1;
    int input_ = -1;   // our end of its standard input
    int errors_ = -1;  // our end of its standard error
    std::string said_;
    int status_ = -1;
};

}  // namespace sszek::shell
