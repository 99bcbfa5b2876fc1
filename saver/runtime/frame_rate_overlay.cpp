#include "runtime/frame_rate_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sszek::runtime {
namespace {

const FontSpec kFont{"monospace", 9, false};
constexpr int kPadding = 3;
constexpr int kRefreshMs = 1000;

}  // namespace

FrameRateOverlay::FrameRateOverlay(Runtime& rt)
    : rt_(rt), refresh_(rt, "FrameRate", kRefreshMs, true), since_(rt.clock().now()), cpuSince_(processCpuSeconds()) {
    refresh_.onTick = [this] { measure(); };
    rt_.setOverlay(this);
}

FrameRateOverlay::~FrameRateOverlay() {
    rt_.setOverlay(nullptr);
    if (!bounds_.empty()) rt_.addDamage(bounds_);
}

// Both figures are per second of the show's own clock, so a recording on
// the virtual clock reads as what the show would cost played live.
void FrameRateOverlay::measure() {
    const Millis now = rt_.clock().now();
    const double cpu = processCpuSeconds();
    const double seconds = static_cast<double>(now - since_) / 1000.0;
    if (seconds <= 0) return;
    char line[64];
    std::snprintf(line, sizeof line, "FPS: %.1f  CPU: %.0f%%", static_cast<double>(frames_) / seconds,
                  std::max(0.0, cpu - cpuSince_) / seconds * 100.0);
    frames_ = 0;
    since_ = now;
    cpuSince_ = cpu;
    const TextExtent extent = rt_.text().measure(kFont, line);
    const int height = extent.height + 2 * kPadding;
    // The bottom edge follows a host window that changed size.
    const platform::PixelRect next{0, rt_.screenPixels().height - height, extent.width + 2 * kPadding, height};
    if (text_ == line && next == bounds_) return;
    text_ = line;
    if (!bounds_.empty()) rt_.addDamage(bounds_);
    bounds_ = next;
    rt_.addDamage(bounds_);
}

void FrameRateOverlay::draw(Canvas& canvas) {
    if (bounds_.empty()) return;
    canvas.save();
    canvas.clip(bounds_);
    canvas.paint(0x000000);
    rt_.text().draw(canvas, kFont, text_, bounds_.x + kPadding, bounds_.y + kPadding, 0xFFFFFF);
    canvas.restore();
}

}  // namespace sszek::runtime
