#include "platform/x11/x11_preview_scaler.h"

#include <algorithm>
#include <cmath>

namespace sszek::platform::x11 {

PreviewScaler::PreviewScaler(PixelSize frame, PixelSize window) : frame_(frame) {
    const double scale = std::min(static_cast<double>(window.width) / std::max(1, frame.width),
                                  static_cast<double>(window.height) / std::max(1, frame.height));
    const int w = std::clamp(static_cast<int>(std::lround(frame.width * scale)), 1, std::max(1, window.width));
    const int h = std::clamp(static_cast<int>(std::lround(frame.height * scale)), 1, std::max(1, window.height));
    viewport_ = PixelRect{(window.width - w) / 2, (window.height - h) / 2, w, h};
    columns_ = taps(frame.width, w);
    rows_ = taps(frame.height, h);
}

std::vector<PreviewScaler::Tap> PreviewScaler::taps(int frameLength, int windowLength) {
    // Pixel centres line up: window pixel i samples the frame at
    // (i + 0.5) * ratio - 0.5, between two neighbours.
    std::vector<Tap> out(static_cast<std::size_t>(windowLength));
    const double ratio = static_cast<double>(frameLength) / windowLength;
    for (int i = 0; i < windowLength; ++i) {
        const double at = std::clamp((i + 0.5) * ratio - 0.5, 0.0, static_cast<double>(frameLength - 1));
        int index = static_cast<int>(at);
        auto weight = static_cast<std::uint32_t>(std::lround((at - index) * 256));
        if (weight == 256) {
            ++index;
            weight = 0;
        }
        if (index >= frameLength - 1) {
            index = frameLength - 1;
            weight = 0;
        }
        out[static_cast<std::size_t>(i)] = Tap{index, weight};
    }
    return out;
}

PixelRect PreviewScaler::windowAreaOf(PixelRect r) const {
    const double sx = static_cast<double>(viewport_.width) / std::max(1, frame_.width);
    const double sy = static_cast<double>(viewport_.height) / std::max(1, frame_.height);
    const int x0 = std::max(viewport_.x, viewport_.x + static_cast<int>(std::floor(r.x * sx)) - 1);
    const int y0 = std::max(viewport_.y, viewport_.y + static_cast<int>(std::floor(r.y * sy)) - 1);
    const int x1 = std::min(viewport_.x + viewport_.width,
                            viewport_.x + static_cast<int>(std::ceil((r.x + r.width) * sx)) + 1);
    const int y1 = std::min(viewport_.y + viewport_.height,
                            viewport_.y + static_cast<int>(std::ceil((r.y + r.height) * sy)) + 1);
    if (x1 <= x0 || y1 <= y0) return PixelRect{};
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

namespace {

// a + (b - a) * w / 256 for each of the three 8-bit channels at once.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t rbA = a & 0xFF00FFu, gA = a & 0x00FF00u;
    const std::uint32_t rbB = b & 0xFF00FFu, gB = b & 0x00FF00u;
    const std::uint32_t rb = (rbA * (256 - w) + rbB * w) >> 8 & 0xFF00FFu;
    const std::uint32_t g = (gA * (256 - w) + gB * w) >> 8 & 0x00FF00u;
    return rb | g;
}

}  // namespace

void PreviewScaler::scale(const FrameBuffer& frame, const FrameBuffer& window, PixelRect area) const {
    const auto row = [](const FrameBuffer& fb, int y) {
        return reinterpret_cast<std::uint32_t*>(fb.pixels + static_cast<std::ptrdiff_t>(y) * fb.stride);
    };
    const int lastRow = frame_.height - 1;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const Tap ty = rows_[static_cast<std::size_t>(y - viewport_.y)];
        const std::uint32_t* top = row(frame, ty.index);
        const std::uint32_t* bottom = row(frame, std::min(ty.index + 1, lastRow));
        std::uint32_t* out = row(window, y);
        for (int x = area.x; x < area.x + area.width; ++x) {
            const Tap tx = columns_[static_cast<std::size_t>(x - viewport_.x)];
            const int right = tx.weight ? tx.index + 1 : tx.index;
            const std::uint32_t upper = mix(top[tx.index], top[right], tx.weight);
            const std::uint32_t lower = ty.weight ? mix(bottom[tx.index], bottom[right], tx.weight) : upper;
            out[x] = mix(upper, lower, ty.weight);
        }
    }
}

std::pair<int, int> PreviewScaler::toFrame(int x, int y) const {
    // A window pixel stands for the frame's pixels from its left or top edge.
    const double fx = static_cast<double>(x - viewport_.x) * frame_.width / std::max(1, viewport_.width);
    const double fy = static_cast<double>(y - viewport_.y) * frame_.height / std::max(1, viewport_.height);
    return {std::clamp(static_cast<int>(std::floor(fx)), 0, frame_.width - 1),
            std::clamp(static_cast<int>(std::floor(fy)), 0, frame_.height - 1)};
}

}  // namespace sszek::platform::x11
