// A host's small preview: the frame, laid out for a larger screen, scaled into
// the window with its shape kept (centred, black bars where the shapes
// differ), and the window's points mapped back. Each window pixel is the
// average of the frame's pixels under it (an area filter), so a line one
// pixel wide still shows, fainter, at any reduction; enlarged, the filter
// is linear.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace sszek::platform::x11 {

class PreviewScaler {
public:
    PreviewScaler(PixelSize frame, PixelSize window);

    // Where the frame lands in the window.
    PixelRect viewport() const { return viewport_; }
    // The window's part that shows `r` of the frame, clipped to the viewport:
    // every window pixel whose average takes in a pixel of `r`.
    PixelRect windowAreaOf(PixelRect r) const;
    // Writes the window's pixels inside `area` (window coordinates, within
    // the viewport) from `frame`; both 0x00RRGGBB.
    void scale(const FrameBuffer& frame, const FrameBuffer& window, PixelRect area) const;
    // A window point in frame coordinates, clamped to the frame.
    std::pair<int, int> toFrame(int x, int y) const;

    // The weights of one window pixel's frame pixels along one axis add up
    // to this.
    static constexpr int kWeightBits = 12;
    static constexpr std::uint32_t kWeightOne = 1u << kWeightBits;

private:
    // The frame pixels one window column or row averages: `count` of them
    // from `first`, their weights at `weights[offset]` on.
    struct Span {
        int first = 0;
        int count = 0;
        std::size_t offset = 0;
    };
    struct Axis {
        std::vector<Span> spans;
        std::vector<std::uint32_t> weights;
    };
    static Axis axis(int frameLength, int windowLength);
    // The window pixels [first, end) along `a` whose spans meet frame pixels [from, to).
    static std::pair<int, int> windowRangeOf(const Axis& a, int from, int to);

    PixelSize frame_;
    PixelRect viewport_;
    Axis columns_, rows_;
};

}  // namespace sszek::platform::x11
