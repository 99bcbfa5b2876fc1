// The connection to the compositor: the display, the globals the back end
// uses, the outputs as they come and go, and the one error line when the
// compositor refuses us or goes away.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/wayland/wayland_handles.h"

namespace sszek::platform::wayland {

class Connection;

// What one wl_output says of itself, complete once `done` came.
struct Output {
    std::uint32_t name = 0;  // the registry's
    WlPtr<wl_output> output;
    std::string connector;  // "HEADLESS-1"; empty before version 4
    int x = 0;              // in the compositor's space, for the order side by side
    int y = 0;
    PixelSize mode;  // the current mode, in the output's own pixels
    int scale = 1;
    wl_output_transform transform = WL_OUTPUT_TRANSFORM_NORMAL;
    bool done = false;
    Connection* owner = nullptr;
};

struct Globals {
    WlPtr<wl_compositor> compositor;
    WlPtr<wl_shm> shm;
    WlPtr<xdg_wm_base> wmBase;
    WlPtr<zwlr_layer_shell_v1> layerShell;
    WlPtr<wp_viewporter> viewporter;
    WlPtr<wp_fractional_scale_manager_v1> fractionalScale;
    WlPtr<zxdg_decoration_manager_v1> decorations;
    WlPtr<wl_seat> seat;
    // Offered, for the desktop's pixels: the registry's name and version.
    std::uint32_t screencopyName = 0;
    std::uint32_t screencopyVersion = 0;
};

class Connection {
public:
    // Connects to $WAYLAND_DISPLAY and learns the globals and the outputs.
    // Throws PlatformError when there is no compositor to talk to.
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    wl_display* display() const { return display_.get(); }
    wl_registry* registry() const { return registry_.get(); }
    int fd() const { return wl_display_get_fd(display_.get()); }
    const Globals& globals() const { return globals_; }
    // The name WAYLAND_DISPLAY gave ("wayland-0"), for messages.
    const std::string& name() const { return name_; }
    // The compositor's socket as a path ("/run/user/1000/wayland-0"): two
    // sessions may both call theirs wayland-0, each in its own folder.
    std::string socketPath() const;

    // The outputs whose description is complete, in the order the back end
    // lays them side by side: left to right, then top to bottom.
    std::vector<const Output*> outputs() const;
    // Called whenever an output came, went or changed (from inside dispatch).
    void onOutputsChanged(std::function<void()> changed) { outputsChanged_ = std::move(changed); }
    // Called when the seat's capabilities change.
    void onSeatCapabilities(std::function<void(std::uint32_t)> changed);

    // A round trip; throws PlatformError when the connection failed.
    void roundtrip();
    // Throws PlatformError when the connection has failed.
    void check() const;
    [[noreturn]] void fail() const;

private:
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void globalRemove(void* data, wl_registry* registry, std::uint32_t name);
    void addOutput(std::uint32_t name, std::uint32_t version);
    void outputChanged();

    std::string name_;
    WlPtr<wl_display> display_;
    WlPtr<wl_registry> registry_;
    Globals globals_;
    std::uint32_t seatName_ = 0;
    std::function<void(std::uint32_t)> seatCapabilities_;
    std::uint32_t seatCaps_ = 0;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::function<void()> outputsChanged_;
    friend struct OutputEvents;
    friend struct SeatEvents;
};

}  // namespace sszek::platform::wayland
