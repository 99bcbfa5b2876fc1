// A host's small preview: the frame, laid out for a larger screen, scaled into
// the window with its shape kept (centred, black bars where the shapes
// differ) and filtered linearly, and the window's points mapped back.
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
    // The window's part that shows `r` of the frame, clipped to the viewport;
    // it takes in the neighbours that the filter reads.
    PixelRect windowAreaOf(PixelRect r) const;
    // Writes the window's pixels inside `area` (window coordinates, within
    // the viewport) from `frame`; both 0x00RRGGBB.
    void scale(const FrameBuffer& frame, const FrameBuffer& window, PixelRect area) const;
    // A window point in frame coordinates, clamped to the frame.
    std::pair<int, int> toFrame(int x, int y) const;

private:
    // Where one window column or row samples the frame: the first of the two
    // neighbours and the weight of the second, in 1/256.
    struct Tap {
        int index;
        std::uint32_t weight;
    };
    static std::vector<Tap> taps(int frameLength, int windowLength);

    PixelSize frame_;
    PixelRect viewport_;
    std::vector<Tap> columns_, rows_;
};

}  // namespace sszek::platform::x11
