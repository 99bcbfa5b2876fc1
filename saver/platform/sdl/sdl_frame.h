// The frame the runtime composes into, and getting its damaged parts onto the
// window: the window's own pixels when their format is ours, else a shadow
// converted on present, or a texture scaled to the window for a preview.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_video.h"
#include "platform/x11/x11_solid_fill.h"
#include "platform/x11/x11_window_gc.h"
#include "platform/x11/x11_window_image.h"

namespace sszek::platform::sdl {

class WindowFrame {
public:
    // `logicalSize`: the frame has this size and is scaled to the window.
    // Throws PlatformError when the window's pixels cannot be had.
    // `xDisplay`/`xWindow`: the window on X, for the screens whose pixel
    // format SDL does not know.
    WindowFrame(SDL_Window* window, std::optional<PixelSize> logicalSize, Display* xDisplay = nullptr,
                unsigned long xWindow = 0);

    // After the window changed size: true when the frame's size changed.
    bool refresh();

    // The frame to compose into. The window's own pixels are committed at
    // the first call, when the runtime composes its first frame: not sooner,
    // so that they never add to the pictures the start holds (the desktop).
    const FrameBuffer& buffer();
    // Whether anything was composed into the frame yet (buffer() was asked for).
    bool composed() const { return composed_; }
    PixelSize size() const { return {frame_.width, frame_.height}; }

    // Converts and keeps the damaged parts; sends them to the window only
    // when `onScreen`.
    void present(std::span<const PixelRect> damage, bool onScreen);
    void presentAll(bool onScreen);

    // A point of the window in frame coordinates (they differ in a preview).
    std::pair<int, int> fromWindow(int x, int y) const;

private:
    void acquire();

    SDL_Window* window_;
    std::optional<PixelSize> logicalSize_;
    RendererPtr renderer_;  // logical-size mode only
    TexturePtr texture_;    // logical-size mode only
    Display* xDisplay_;
    unsigned long xWindow_;
    std::unique_ptr<x11::WindowGc> xGc_;        // for the two below
    std::unique_ptr<x11::WindowImage> xImage_;  // where SDL has no surface
    std::unique_ptr<x11::SolidFill> solidFill_;  // X11, the window's own pixels only
    SDL_Surface* surface_ = nullptr;  // owned by the window
    std::vector<std::uint32_t> shadow_;
    FrameBuffer frame_{};
    bool direct_ = false;
    bool committed_ = false;
    bool composed_ = false;
};

}  // namespace sszek::platform::sdl
