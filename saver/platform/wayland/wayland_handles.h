// Every Wayland proxy we make, owned: WlPtr<wl_surface> destroys (or
// releases) its proxy when it goes, as the protocol asks for each type.
// A module with protocols of its own adds a WlDestroy specialisation for
// their types beside them.
#pragma once

#include <wayland-client.h>

#include <memory>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace sszek::platform::wayland {

template <typename T>
struct WlDestroy;

template <typename T>
struct WlDeleter {
    void operator()(T* proxy) const {
        if (proxy) WlDestroy<T>::destroy(proxy);
    }
};

template <typename T>
using WlPtr = std::unique_ptr<T, WlDeleter<T>>;

// A proxy whose interface has no destructor request of its own.
#define SSZEK_WL_DESTROY(type, call)              \
    template <>                                   \
    struct WlDestroy<type> {                      \
        static void destroy(type* p) { call(p); } \
    }

SSZEK_WL_DESTROY(wl_display, wl_display_disconnect);
SSZEK_WL_DESTROY(wl_event_queue, wl_event_queue_destroy);
SSZEK_WL_DESTROY(wl_registry, wl_registry_destroy);
SSZEK_WL_DESTROY(wl_compositor, wl_compositor_destroy);
SSZEK_WL_DESTROY(wl_shm, wl_shm_destroy);
SSZEK_WL_DESTROY(wl_shm_pool, wl_shm_pool_destroy);
SSZEK_WL_DESTROY(wl_buffer, wl_buffer_destroy);
SSZEK_WL_DESTROY(wl_surface, wl_surface_destroy);
SSZEK_WL_DESTROY(wl_region, wl_region_destroy);
SSZEK_WL_DESTROY(wl_callback, wl_callback_destroy);
SSZEK_WL_DESTROY(xdg_wm_base, xdg_wm_base_destroy);
SSZEK_WL_DESTROY(xdg_surface, xdg_surface_destroy);
SSZEK_WL_DESTROY(xdg_toplevel, xdg_toplevel_destroy);
SSZEK_WL_DESTROY(zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy);
SSZEK_WL_DESTROY(wp_viewporter, wp_viewporter_destroy);
SSZEK_WL_DESTROY(wp_viewport, wp_viewport_destroy);
SSZEK_WL_DESTROY(wp_fractional_scale_manager_v1, wp_fractional_scale_manager_v1_destroy);
SSZEK_WL_DESTROY(wp_fractional_scale_v1, wp_fractional_scale_v1_destroy);
SSZEK_WL_DESTROY(zxdg_decoration_manager_v1, zxdg_decoration_manager_v1_destroy);
SSZEK_WL_DESTROY(zxdg_toplevel_decoration_v1, zxdg_toplevel_decoration_v1_destroy);

#undef SSZEK_WL_DESTROY

// The layer shell and the input devices have a request that lets the
// compositor free its side too, from a version on; older ones are only
// forgotten here.
template <>
struct WlDestroy<zwlr_layer_shell_v1> {
    static void destroy(zwlr_layer_shell_v1* p) {
        if (zwlr_layer_shell_v1_get_version(p) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(p);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(p));
    }
};
template <>
struct WlDestroy<wl_output> {
    static void destroy(wl_output* p) {
        if (wl_output_get_version(p) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(p);
        else
            wl_output_destroy(p);
    }
};
template <>
struct WlDestroy<wl_seat> {
    static void destroy(wl_seat* p) {
        if (wl_seat_get_version(p) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(p);
        else
            wl_seat_destroy(p);
    }
};
template <>
struct WlDestroy<wl_pointer> {
    static void destroy(wl_pointer* p) {
        if (wl_pointer_get_version(p) >= WL_POINTER_RELEASE_SINCE_VERSION)
            wl_pointer_release(p);
        else
            wl_pointer_destroy(p);
    }
};
template <>
struct WlDestroy<wl_keyboard> {
    static void destroy(wl_keyboard* p) {
        if (wl_keyboard_get_version(p) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(p);
        else
            wl_keyboard_destroy(p);
    }
};

// Binds global `name` of the registry at the lower of `version` and what
// our code knows of its interface.
template <typename T>
WlPtr<T> bindGlobal(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t offered,
                    std::uint32_t known) {
    const std::uint32_t version = offered < known ? offered : known;
    return WlPtr<T>(static_cast<T*>(wl_registry_bind(registry, name, &interface, version)));
}

}  // namespace sszek::platform::wayland
