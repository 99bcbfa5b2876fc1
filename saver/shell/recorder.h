// Writes the show played on the virtual clock as PNG frames, one each time
// the picture changes, named by the virtual time in milliseconds.
#pragma once

#include "platform/platform.h"
#include "runtime/clock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sszek::shell {

class FrameRecorder {
public:
    // Creates the folder if needed; throws std::runtime_error with a
    // complete message when it cannot.
    explicit FrameRecorder(std::string directory);

    // Writes the frame unless it is the same as the last one written.
    void frame(runtime::Millis now, const platform::FrameBuffer& frame);
    int framesWritten() const { return written_; }

    static std::string frameName(runtime::Millis now);

private:
    bool writePng(const std::string& path, const platform::FrameBuffer& frame);

    std::string directory_;
    std::vector<std::uint8_t> last_;
    int written_ = 0;
};

}  // namespace sszek::shell
