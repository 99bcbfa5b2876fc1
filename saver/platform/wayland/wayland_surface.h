// One surface of the show: on one output (a layer surface or a fullscreen
// toplevel) or a window, its configure handshake, its scale, and its two
// buffers, into which the damaged parts of the frame are copied once the
// compositor is ready for a new frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_handles.h"
#include "platform/wayland/wayland_shm_buffer.h"

namespace sszek::platform::wayland {

enum class SurfaceRole {
    Layer,       // the overlay layer of one output, over panels and all
    Fullscreen,  // an xdg_toplevel made fullscreen on one output
    Window,      // an ordinary, resizable xdg_toplevel
    Dialog,      // an xdg_toplevel of a fixed size
};

struct SurfaceSetup {
    SurfaceRole role = SurfaceRole::Layer;
    const Output* output = nullptr;  // Layer and Fullscreen; read while the surface is made
    std::string title;               // the toplevels'
    PixelSize windowSize;            // Window and Dialog, in the surface's own units
};

class Surface {
public:
    // `frame` is the platform's, read whenever a frame is drawn.
    Surface(Connection& connection, const SurfaceSetup& setup, const FrameBuffer& frame);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // The output's registry name; 0 for a window.
    std::uint32_t outputName() const { return outputName_; }
    wl_surface* surface() const { return surface_.get(); }
    bool configured() const { return configured_; }
    // The compositor will not show it again (its output went, or it said so).
    bool closed() const { return closed_; }
    // The window manager asks it to close.
    bool closeRequested() const { return closeRequested_; }

    // Its size in the buffer's (the output's real) pixels once configured.
    PixelSize pixelSize() const { return pixels_; }
    // Buffer pixels per unit of the surface's own coordinates.
    double scale() const;
    // Whether its pixel size changed since the last look.
    bool takeChanged();
    // The output's integer scale changed (wl_output.scale).
    void outputScale(int scale);
    // The integer scale of an output it now lies on (windows).
    void enteredScale(int scale);

    // Where its pixel (0, 0) lies in the frame.
    void placeAt(int x, int y) {
        originX_ = x;
        originY_ = y;
    }
    int originX() const { return originX_; }
    int originY() const { return originY_; }

    // From now on it shows the frame: the first frame goes out whole.
    void show();
    // The given rectangles (in its own pixels) changed in the frame.
    void present(std::span<const PixelRect> damage);
    // Asks for the keyboard again (layer surfaces). A compositor may leave
    // it nowhere when the surface that held it goes with its output, and
    // the keys that end the show would reach no one.
    void claimKeyboard();

private:
    static void layerConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
                               std::uint32_t height);
    static void layerClosed(void* data, zwlr_layer_surface_v1*);
    static void xdgConfigure(void* data, xdg_surface*, std::uint32_t serial);
    static void toplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*);
    static void toplevelClose(void* data, xdg_toplevel*);
    static void entered(void* data, wl_surface*, wl_output* output);
    static void frameDone(void* data, wl_callback*, std::uint32_t);
    static void preferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale);

    // Its output while it is there; nullptr for a window.
    const Output* output() const;
    void configure(int width, int height);
    void resize();
    void commit();
    ShmBuffer* freeBuffer();

    Connection& connection_;
    SurfaceSetup setup_;
    const FrameBuffer& frame_;
    std::uint32_t outputName_ = 0;
    WlPtr<wl_surface> surface_;
    WlPtr<zwlr_layer_surface_v1> layer_;
    WlPtr<xdg_surface> xdgSurface_;
    WlPtr<xdg_toplevel> toplevel_;
    WlPtr<zxdg_toplevel_decoration_v1> decoration_;
    WlPtr<wp_viewport> viewport_;
    WlPtr<wp_fractional_scale_v1> fractional_;
    WlPtr<wl_callback> frameCallback_;
    std::array<std::unique_ptr<ShmBuffer>, 2> buffers_;
    std::vector<PixelRect> damage_;  // not yet committed, in its pixels
    PixelSize logical_;              // in the surface's own units
    PixelSize pending_;              // a toplevel's configure, until its xdg_surface's
    PixelSize pixels_;
    int intScale_ = 1;
    std::uint32_t preferred_ = 0;  // the fractional scale × 120; 0: none said
    int originX_ = 0;
    int originY_ = 0;
    bool configured_ = false;
    bool closed_ = false;
    bool closeRequested_ = false;
    bool changed_ = false;
    bool shown_ = false;
};

}  // namespace sszek::platform::wayland
