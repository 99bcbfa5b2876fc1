// The frame the runtime composes into, and getting its damaged parts onto an
// X window: composed straight into the window's shared image where its
// pixels are ours (24 bits), else converted into it (16, 30 bits), or scaled
// into it for a host's small preview. Large rectangles of one colour go as
// fills.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_preview_scaler.h"
#include "platform/x11/x11_solid_fill.h"
#include "platform/x11/x11_window_gc.h"
#include "platform/x11/x11_window_image.h"

namespace sszek::platform::x11 {

class WindowFrame {
public:
    // `logicalSize`: the frame has this size and is scaled to the window.
    // `lastSeen`: the window's size when it was last looked at, the frame's
    // when a host's window is gone already. Throws PlatformError when the
    // window's pixels cannot be had.
    WindowFrame(Display* display, unsigned long window, std::optional<PixelSize> logicalSize, PixelSize lastSeen);

    // After the window may have changed size: true when the frame's size
    // changed (its pixels are then gone).
    bool refresh(PixelSize window);

    // Whether the window went away (a host's ends it so): the frame is still
    // there to compose into, and nothing more goes to the window.
    bool windowGone() const { return gone_; }

    // The frame to compose into. The window image's pages are committed at
    // the first call, when the runtime composes its first frame: not sooner,
    // so that they never add to the pictures the start holds (the desktop).
    const FrameBuffer& buffer();
    // Whether anything was composed into the frame yet (buffer() was asked for).
    bool composed() const { return composed_; }
    PixelSize size() const { return {frame_.width, frame_.height}; }

    // Sends the damaged parts to the window when `onScreen`; they are kept
    // either way.
    void present(std::span<const PixelRect> damage, bool onScreen);
    void presentAll(bool onScreen);
    // Draws the window's `area` again from the kept frame (an expose).
    void repaint(PixelRect area);
    // Whether the whole frame was sent after the server handled request
    // `serial`: an expose it reported then is painted over already (the
    // one that comes with mapping the window, before the first frame).
    bool sentWholeAfter(unsigned long serial) const { return wholeSentAt_ > serial; }
    // Where the connection stood after the last frame was sent: the flush
    // also reads the connection until it is empty.
    std::optional<std::pair<unsigned long, unsigned long>> flushedAt() const { return flushedAt_; }

    // A point of the window in frame coordinates (they differ in a preview).
    std::pair<int, int> fromWindow(int x, int y) const;

private:
    void acquire();
    void windowWentAway();
    void send(std::vector<PixelRect> rects);
    void presentScaled(std::span<const PixelRect> rects);

    Display* display_;
    unsigned long window_;
    std::optional<PixelSize> logicalSize_;
    PixelSize lastSeen_;
    WindowGc gc_;
    std::unique_ptr<WindowImage> image_;
    std::unique_ptr<SolidFill> fill_;
    std::optional<PreviewScaler> scaler_;
    std::vector<std::uint32_t> shadow_;  // the frame, where it is not the image
    std::vector<std::uint32_t> scaled_;  // a preview's window pixels, where the image converts
    FrameBuffer frame_{};
    std::optional<std::pair<unsigned long, unsigned long>> flushedAt_;
    void flush();
    unsigned long wholeSentAt_ = 0;  // the first request of the last whole frame sent
    bool direct_ = false;
    bool committed_ = false;
    bool composed_ = false;
    bool gone_ = false;
};

}  // namespace sszek::platform::x11
