/*
 * Drives one wl_surface from its configure handshake to its frames. The constructor gives it a
 * role and commits without a buffer; the compositor's configure events then reach configure() and
 * resize(), which work out the pixel size from the logical size and the scale. Changes to the
 * frame gather in damage_, and commit() copies them into a free buffer and sends it off. At most
 * one frame callback is outstanding: while frameCallback_ is set, damage waits for frameDone(),
 * and while both buffers are held it waits for a release. Nothing is drawn before a configure or
 * after closed_ is set.
 */
#include "platform/wayland/wayland_surface.h"

#include <algorithm>
#include <cmath>

namespace sszek::platform::wayland {
namespace {

// The listeners are registered with the Surface itself as their data, which makes this cast valid.
Surface& of(void* data) { return *static_cast<Surface*>(data); }

}  // namespace

Surface::Surface(Connection& connection, const SurfaceSetup& setup, const FrameBuffer& frame)
    : connection_(connection), setup_(setup), frame_(frame) {
    const Globals& g = connection_.globals();
    if (setup_.output) {
        outputName_ = setup_.output->name;
        intScale_ = std::max(1, setup_.output->scale);
    }
    surface_.reset(wl_compositor_create_surface(g.compositor.get()));
    if (g.fractionalScale && g.viewporter) {
        // Drawn at the output's real pixels and shown at the surface's size.
        viewport_.reset(wp_viewporter_get_viewport(g.viewporter.get(), surface_.get()));
        fractional_.reset(wp_fractional_scale_manager_v1_get_fractional_scale(g.fractionalScale.get(), surface_.get()));
        // libwayland keeps the pointer to a listener and not a copy, so each listener table here
        // is static.
        static constexpr wp_fractional_scale_v1_listener listener{preferredScale};
        wp_fractional_scale_v1_add_listener(fractional_.get(), &listener, this);
    }
    // The wl_output is fetched while the Output can still be read; the role requests below need
    // it. It stays null for a setup without an output.
    wl_output* output = setup_.output ? setup_.output->output.get() : nullptr;
    // The output may go before the surface does: only its name is kept.
    setup_.output = nullptr;
    static constexpr wl_surface_listener surfaceListener{entered, [](void*, wl_surface*, wl_output*) {}};
    wl_surface_add_listener(surface_.get(), &surfaceListener, this);
    if (setup_.role == SurfaceRole::Layer) {
        layer_.reset(zwlr_layer_shell_v1_get_layer_surface(g.layerShell.get(), surface_.get(), output,
                                                           ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "sszek"));
        static constexpr zwlr_layer_surface_v1_listener listener{layerConfigure, layerClosed};
        zwlr_layer_surface_v1_add_listener(layer_.get(), &listener, this);
        // A size of 0 by 0 leaves both dimensions to the compositor, which the protocol allows
        // only with opposite edges anchored, as the next request does.
        zwlr_layer_surface_v1_set_size(layer_.get(), 0, 0);
        zwlr_layer_surface_v1_set_anchor(layer_.get(),
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // With -1 the surface ignores the zones that panels reserve and reaches the output's real
        // edges; 0 would have it moved clear of them.
        zwlr_layer_surface_v1_set_exclusive_zone(layer_.get(), -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_.get(),
                                                         ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    } else {
        xdgSurface_.reset(xdg_wm_base_get_xdg_surface(g.wmBase.get(), surface_.get()));
        static constexpr xdg_surface_listener surfaceListener{xdgConfigure};
        xdg_surface_add_listener(xdgSurface_.get(), &surfaceListener, this);
        toplevel_.reset(xdg_surface_get_toplevel(xdgSurface_.get()));
        static constexpr xdg_toplevel_listener toplevelListener{toplevelConfigure, toplevelClose,
                                                                [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
                                                                [](void*, xdg_toplevel*, wl_array*) {}};
        xdg_toplevel_add_listener(toplevel_.get(), &toplevelListener, this);
        xdg_toplevel_set_title(toplevel_.get(), setup_.title.c_str());
        xdg_toplevel_set_app_id(toplevel_.get(), "sszek");
        if (setup_.role == SurfaceRole::Fullscreen) {
            xdg_toplevel_set_fullscreen(toplevel_.get(), output);
        } else {
            if (setup_.role == SurfaceRole::Dialog) {
                const PixelSize s = setup_.windowSize;
                // Equal minimum and maximum sizes tell the window manager that the dialog cannot
                // be resized.
                xdg_toplevel_set_min_size(toplevel_.get(), s.width, s.height);
                xdg_toplevel_set_max_size(toplevel_.get(), s.width, s.height);
            }
            if (g.decorations) {
                decoration_.reset(
                    zxdg_decoration_manager_v1_get_toplevel_decoration(g.decorations.get(), toplevel_.get()));
                zxdg_toplevel_decoration_v1_set_mode(decoration_.get(), ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
            }
        }
    }
    // The first commit, without a buffer, asks for the first configure.
    wl_surface_commit(surface_.get());
}

// The order matters: the decoration goes before its toplevel, the toplevel before its xdg_surface,
// and the role objects before the wl_surface they were made from. The buffers go last, when no
// surface uses them.
Surface::~Surface() {
    frameCallback_.reset();
    decoration_.reset();
    toplevel_.reset();
    xdgSurface_.reset();
    layer_.reset();
    fractional_.reset();
    viewport_.reset();
    surface_.reset();
    buffers_ = {};
}

// Taken from the sizes in use, so it covers integer and fractional scales alike: 1920 pixels over
// 1280 units give 1.5. Before the first configure there is no width to divide by, and the answer
// is 1.
double Surface::scale() const {
    if (logical_.width <= 0) return 1.0;
    return static_cast<double>(pixels_.width) / logical_.width;
}

bool Surface::takeChanged() {
    const bool c = changed_;
    changed_ = false;
    return c;
}

// Unlike enteredScale(), this follows the scale down as well as up. While a fractional scale is in
// force, resize() does not use the stored value.
void Surface::outputScale(int scale) {
    if (scale < 1 || scale == intScale_) return;
    intScale_ = scale;
    resize();
}

void Surface::enteredScale(int scale) {
    // A window takes the scale of the sharpest output it lies on.
    if (outputName_ || scale <= intScale_) return;
    intScale_ = scale;
    resize();
}

void Surface::layerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                             std::uint32_t height) {
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // Anchored to all four edges, no size means no room on the output.
    if (width == 0 || height == 0) {
        // The configure is acknowledged all the same, but closed_ keeps commit() from drawing from
        // here on.
        of(data).closed_ = true;
        return;
    }
    of(data).configure(static_cast<int>(width), static_cast<int>(height));
}

void Surface::layerClosed(void* data, zwlr_layer_surface_v1*) { of(data).closed_ = true; }

// Only stored: xdg_surface's own configure ends the sequence, and xdgConfigure() applies the size
// then.
void Surface::toplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
    of(data).pending_ = PixelSize{width, height};
}

void Surface::toplevelClose(void* data, xdg_toplevel*) { of(data).closeRequested_ = true; }

void Surface::xdgConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    Surface& s = of(data);
    xdg_surface_ack_configure(surface, serial);
    PixelSize size = s.pending_;
    // No size: ours to choose. A fullscreen one takes its output's.
    if (size.width <= 0 || size.height <= 0) {
        const Output* output = s.output();
        if (s.setup_.role == SurfaceRole::Fullscreen && output && output->mode.width > 0) {
            const int scale = std::max(1, output->scale);
            // The mode is in real pixels and the configure in surface units: 3840 by 2160 at scale
            // 2 becomes 1920 by 1080.
            size = PixelSize{output->mode.width / scale, output->mode.height / scale};
        } else if (s.logical_.width > 0) {
            size = s.logical_;
        } else {
            size = s.setup_.windowSize;
        }
    }
    if (s.setup_.role == SurfaceRole::Dialog) size = s.setup_.windowSize;
    s.configure(std::max(1, size.width), std::max(1, size.height));
}

// Looked up by name at each call, since an output may have gone since the surface was made; the
// result is not kept.
const Output* Surface::output() const {
    for (const Output* o : connection_.outputs())
        if (o->name == outputName_) return o;
    return nullptr;
}

void Surface::entered(void* data, wl_surface*, wl_output* output) {
    for (const Output* o : of(data).connection_.outputs())
        if (o->output.get() == output) of(data).enteredScale(o->scale);
}

void Surface::preferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    Surface& s = of(data);
    if (scale == s.preferred_) return;
    s.preferred_ = scale;
    s.resize();
}

void Surface::configure(int width, int height) {
    configured_ = true;
    logical_ = PixelSize{width, height};
    resize();
}

// Works out the buffer's size from logical_ and whichever scale applies. A preferred_ of 150 means
// 1.25, so 1365 by 767 units become 1706 by 959 pixels, rounded to nearest. The scale and viewport
// requests are pending state that takes effect with the next commit. changed_ is raised only when
// the pixel size really differs.
void Surface::resize() {
    if (logical_.width <= 0) return;
    PixelSize pixels;
    if (viewport_ && preferred_ > 0) {
        const double f = preferred_ / 120.0;
        pixels = PixelSize{std::max(1, static_cast<int>(std::lround(logical_.width * f))),
                           std::max(1, static_cast<int>(std::lround(logical_.height * f)))};
        wl_surface_set_buffer_scale(surface_.get(), 1);
        wp_viewport_set_destination(viewport_.get(), logical_.width, logical_.height);
    } else {
        pixels = PixelSize{logical_.width * intScale_, logical_.height * intScale_};
        // A destination of -1 by -1 unsets it, so that the buffer's size and scale alone decide
        // the surface's size.
        if (viewport_) wp_viewport_set_destination(viewport_.get(), -1, -1);
        wl_surface_set_buffer_scale(surface_.get(), intScale_);
    }
    if (pixels == pixels_) return;
    pixels_ = pixels;
    changed_ = true;
}

void Surface::show() {
    if (shown_) return;
    shown_ = true;
    // Replaces whatever present() gathered before, as the whole area covers it.
    damage_.assign(1, PixelRect{0, 0, pixels_.width, pixels_.height});
    if (!frameCallback_) commit();
}

void Surface::present(std::span<const PixelRect> damage) {
    const PixelRect whole{0, 0, pixels_.width, pixels_.height};
    // Damage is gathered even before show() or while a frame is awaited; clipping keeps the later
    // copies inside the buffer.
    for (const PixelRect& r : damage) addDamage(damage_, clipRect(r, whole), 256);
    if (shown_ && !frameCallback_) commit();
}

void Surface::claimKeyboard() {
    if (!layer_ || closed_) return;
    // A change of state, even to the same value, has the compositor look
    // again at which layer surface takes the keys. It goes out with a frame
    // as usual, never alone: a scale set since the last frame must come
    // with a buffer of its size.
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_.get(),
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // Not shown yet: the request stays pending and goes out with the first frame.
    if (!shown_) return;
    // commit() returns early without damage, so the whole surface is marked to make sure a frame
    // carries the request.
    addDamage(damage_, PixelRect{0, 0, pixels_.width, pixels_.height}, 256);
    if (!frameCallback_) commit();
}

// Prefers an idle buffer of the current size, then fills an empty slot or replaces one of another
// size, even if held. It gives nullptr only when both are held at the current size.
ShmBuffer* Surface::freeBuffer() {
    for (auto& b : buffers_)
        if (b && !b->busy() && b->size() == pixels_) return b.get();
    for (auto& b : buffers_) {
        // One of the old size, or none yet: made anew (the compositor frees
        // a held one's memory when it lets it go).
        if (b && b->busy() && b->size() == pixels_) continue;
        b = std::make_unique<ShmBuffer>(connection_.globals().shm.get(), pixels_);
        b->onRelease = [this] {
            // With a frame callback outstanding, frameDone() makes the commit instead.
            if (shown_ && !frameCallback_ && !damage_.empty()) commit();
        };
        return b.get();
    }
    return nullptr;
}

void Surface::commit() {
    if (!configured_ || closed_ || damage_.empty() || pixels_.width <= 0) return;
    ShmBuffer* buffer = freeBuffer();
    // Both held: the release of one brings the commit.
    if (!buffer) return;
    // A new buffer is new to the compositor too: all of it is news.
    if (buffer->fresh()) damage_.assign(1, PixelRect{0, 0, pixels_.width, pixels_.height});
    // The buffers take turns, so this one first catches up on what went into the other. If A was
    // drawn into the first buffer, the second has A in missed; a later change B then copies A and
    // B into the second, but reports only B as damage, because the compositor has already seen A.
    for (const PixelRect& r : buffer->missed) buffer->copyFrom(frame_, originX_, originY_, r);
    buffer->missed.clear();
    for (const PixelRect& r : damage_) buffer->copyFrom(frame_, originX_, originY_, r);
    for (auto& other : buffers_)
        if (other && other.get() != buffer)
            for (const PixelRect& r : damage_) addDamage(other->missed, r);
    wl_surface_attach(surface_.get(), buffer->buffer(), 0, 0);
    for (const PixelRect& r : damage_) wl_surface_damage_buffer(surface_.get(), r.x, r.y, r.width, r.height);
    damage_.clear();
    // The callback must be requested before the commit, as it belongs to the state being
    // committed.
    frameCallback_.reset(wl_surface_frame(surface_.get()));
    static constexpr wl_callback_listener listener{frameDone};
    wl_callback_add_listener(frameCallback_.get(), &listener, this);
    wl_surface_commit(surface_.get());
    buffer->attached();
}

void Surface::frameDone(void* data, wl_callback*, std::uint32_t) {
    Surface& s = of(data);
    // Cleared first, because commit() stores a new callback here. Without damage none is
    // requested, and the next present() commits at once.
    s.frameCallback_.reset();
    if (!s.damage_.empty()) s.commit();
}

}  // namespace sszek::platform::wayland
