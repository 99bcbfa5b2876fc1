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
    columns_ = axis(std::max(1, frame.width), w);
    rows_ = axis(std::max(1, frame.height), h);
}

PreviewScaler::Axis PreviewScaler::axis(int frameLength, int windowLength) {
    // Window pixel i stands for the frame's stretch [i, i + 1) * ratio. It
    // averages the frame over a box of that width (at least one frame pixel,
    // which makes an enlargement linear) around the stretch's centre, each
    // frame pixel weighted by how much of it the box covers.
    Axis a;
    a.spans.resize(static_cast<std::size_t>(windowLength));
    const double ratio = static_cast<double>(frameLength) / windowLength;
    const double half = std::max(ratio, 1.0) / 2;
    for (int i = 0; i < windowLength; ++i) {
        const double centre = (i + 0.5) * ratio;
        // Beyond the edges the frame's edge pixels are repeated.
        const double lo = std::clamp(centre - half, 0.0, frameLength - 2 * half);
        const double hi = lo + 2 * half;
        const int first = std::max(0, static_cast<int>(std::floor(lo)));
        const int last = std::min(frameLength - 1, static_cast<int>(std::ceil(hi)) - 1);
        Span& s = a.spans[static_cast<std::size_t>(i)];
        s.first = first;
        s.offset = a.weights.size();
        std::uint32_t sum = 0, heaviest = 0;
        std::size_t heaviestAt = s.offset;
        for (int p = first; p <= last; ++p) {
            const double covered = std::min(hi, p + 1.0) - std::max(lo, static_cast<double>(p));
            const auto w = static_cast<std::uint32_t>(std::lround(covered / (2 * half) * kWeightOne));
            if (w > heaviest) {
                heaviest = w;
                heaviestAt = a.weights.size();
            }
            a.weights.push_back(w);
            sum += w;
        }
        // Rounded weights add up exactly, so an even area keeps its colour.
        a.weights[heaviestAt] += kWeightOne - sum;
        s.count = static_cast<int>(a.weights.size() - s.offset);
    }
    return a;
}

std::pair<int, int> PreviewScaler::windowRangeOf(const Axis& a, int from, int to) {
    // Spans move forward with i, so those that meet [from, to) lie together.
    const auto meets = [&](const Span& s) { return s.first < to && s.first + s.count > from; };
    const auto begin = std::find_if(a.spans.begin(), a.spans.end(), meets);
    auto end = begin;
    while (end != a.spans.end() && meets(*end)) ++end;
    return {static_cast<int>(begin - a.spans.begin()), static_cast<int>(end - a.spans.begin())};
}

PixelRect PreviewScaler::windowAreaOf(PixelRect r) const {
    const auto [x0, x1] = windowRangeOf(columns_, r.x, r.x + r.width);
    const auto [y0, y1] = windowRangeOf(rows_, r.y, r.y + r.height);
    if (x1 <= x0 || y1 <= y0) return PixelRect{};
    return PixelRect{viewport_.x + x0, viewport_.y + y0, x1 - x0, y1 - y0};
}

void PreviewScaler::scale(const FrameBuffer& frame, const FrameBuffer& window, PixelRect area) const {
    const auto row = [](const FrameBuffer& fb, int y) {
        return reinterpret_cast<const std::uint32_t*>(fb.pixels + static_cast<std::ptrdiff_t>(y) * fb.stride);
    };
    constexpr std::uint32_t kHalf = kWeightOne / 2;
    // The sums of one window row, per channel: each frame row is averaged
    // across first, rounded back to 8 bits, then the rows are averaged.
    std::vector<std::uint32_t> red(static_cast<std::size_t>(area.width)), green(red.size()), blue(red.size());
    for (int y = area.y; y < area.y + area.height; ++y) {
        const Span& sy = rows_.spans[static_cast<std::size_t>(y - viewport_.y)];
        std::fill(red.begin(), red.end(), 0u);
        std::fill(green.begin(), green.end(), 0u);
        std::fill(blue.begin(), blue.end(), 0u);
        for (int k = 0; k < sy.count; ++k) {
            const std::uint32_t wy = rows_.weights[sy.offset + static_cast<std::size_t>(k)];
            const std::uint32_t* in = row(frame, sy.first + k);
            for (int x = area.x; x < area.x + area.width; ++x) {
                const Span& sx = columns_.spans[static_cast<std::size_t>(x - viewport_.x)];
                const std::uint32_t* wx = columns_.weights.data() + sx.offset;
                std::uint32_t r = kHalf, g = kHalf, b = kHalf;
                for (int j = 0; j < sx.count; ++j) {
                    const std::uint32_t p = in[sx.first + j];
                    r += (p >> 16 & 0xFF) * wx[j];
                    g += (p >> 8 & 0xFF) * wx[j];
                    b += (p & 0xFF) * wx[j];
                }
                const auto i = static_cast<std::size_t>(x - area.x);
                red[i] += (r >> kWeightBits) * wy;
                green[i] += (g >> kWeightBits) * wy;
                blue[i] += (b >> kWeightBits) * wy;
            }
        }
        auto* out = const_cast<std::uint32_t*>(row(window, y));
        for (int x = area.x; x < area.x + area.width; ++x) {
            const auto i = static_cast<std::size_t>(x - area.x);
            out[x] = ((red[i] + kHalf) >> kWeightBits) << 16 | ((green[i] + kHalf) >> kWeightBits) << 8 |
                     ((blue[i] + kHalf) >> kWeightBits);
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
