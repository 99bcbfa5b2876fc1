// The frame rate and the CPU load, in a small line in the bottom-left
// corner, as xscreensaver's hacks show them with -fps.
#pragma once

#include "runtime/runtime.h"

#include <string>

namespace sszek::runtime {

class FrameRateOverlay final : public FrameOverlay {
public:
    // Shows itself on `rt` from the first second on; gone when destroyed.
    explicit FrameRateOverlay(Runtime& rt);
    ~FrameRateOverlay() override;
    FrameRateOverlay(const FrameRateOverlay&) = delete;
    FrameRateOverlay& operator=(const FrameRateOverlay&) = delete;

    platform::PixelRect bounds() const override { return bounds_; }
    void draw(Canvas& canvas) override;
    void framePresented() override { ++frames_; }

    // The line as it reads now ("" before the first second is over).
    const std::string& text() const { return text_; }

private:
    void measure();

    Runtime& rt_;
    Timer refresh_;
    std::string text_;
    platform::PixelRect bounds_;
    long frames_ = 0;
    Millis since_ = 0;
    double cpuSince_ = 0;
};

// The process's CPU time so far, in seconds.
double processCpuSeconds();

}  // namespace sszek::runtime
