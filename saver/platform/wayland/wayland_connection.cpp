/*
 * Opens the connection to the Wayland compositor and keeps the state it announces: the bound
 * globals, a record for each output and the seat's capabilities. The constructor connects, listens
 * to the registry and makes two round trips, then throws unless shared memory, a compositor object
 * and at least one shell are there. After that the listeners run whenever events are dispatched;
 * they update the stored state and pass changes on through two optional callbacks. Failures on the
 * connection end in fail(), which turns them into a PlatformError.
 */
#include "platform/wayland/wayland_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/display.h"

namespace sszek::platform::wayland {

// The listener's data pointer is the Output itself, so a record must keep its address for as long
// as its wl_output can send events.
struct OutputEvents {
    static Output& of(void* data) { return *static_cast<Output*>(data); }
    static void geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                         std::int32_t, const char*, const char*, std::int32_t transform) {
        of(data).x = x;
        of(data).y = y;
        of(data).transform = static_cast<wl_output_transform>(transform);
    }
    static void mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                     std::int32_t) {
        // A compositor may list other modes too; only the one flagged current sets the size.
        if (flags & WL_OUTPUT_MODE_CURRENT) of(data).mode = PixelSize{width, height};
    }
    static void done(void* data, wl_output*) {
        Output& o = of(data);
        o.done = true;
        // The events before this one each change a single property. Telling the owner only here
        // lets its callback see a complete set, not a new position with an old mode.
        if (o.owner) o.owner->outputChanged();
    }
    static void scale(void* data, wl_output*, std::int32_t factor) { of(data).scale = std::max(1, factor); }
    static void name(void* data, wl_output*, const char* name) { of(data).connector = name ? name : ""; }
    static void description(void*, wl_output*, const char*) {}
    // The entries are positional and must follow the protocol's event order.
    static constexpr wl_output_listener listener{geometry, mode, done, scale, name, description};
};

struct SeatEvents {
    static void capabilities(void* data, wl_seat*, std::uint32_t caps) {
        auto& c = *static_cast<Connection*>(data);
        c.seatCaps_ = caps;
        if (c.seatCapabilities_) c.seatCapabilities_(caps);
    }
    static void name(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener listener{capabilities, name};
};

namespace {

void ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
constexpr xdg_wm_base_listener kWmBaseListener{ping};

// The newest version of each interface our code handles.
constexpr std::uint32_t kCompositorVersion = 4;
// Version 4 brought the name and description events, the last two entries of
// OutputEvents::listener. A higher number needs a handler for every event that version adds.
constexpr std::uint32_t kOutputVersion = 4;
constexpr std::uint32_t kSeatVersion = 7;

}  // namespace

Connection::Connection() {
    const char* env = std::getenv("WAYLAND_DISPLAY");
    name_ = env && *env ? env : "wayland-0";
    display_.reset(wl_display_connect(nullptr));
    if (!display_)
        throw PlatformError("sszek: cannot reach the Wayland compositor '" + name_ + "' (" + std::strerror(errno) +
                            "); check WAYLAND_DISPLAY and XDG_RUNTIME_DIR, or start it in a desktop session");
    registry_.reset(wl_display_get_registry(display_.get()));
    static constexpr wl_registry_listener registryListener{global, globalRemove};
    wl_registry_add_listener(registry_.get(), &registryListener, this);
    // The globals, then what the outputs and the seat say of themselves.
    roundtrip();
    // The binds are made while the first round trip dispatches the globals, so their answers are
    // only sure to be in after a second. With one, outputs() could be empty and seatCaps_ still 0.
    roundtrip();
    if (!globals_.compositor || !globals_.shm)
        throw PlatformError("sszek: the Wayland compositor '" + name_ +
                            "' offers no shared-memory buffers (wl_shm) or no compositor; run sszek in a "
                            "desktop session whose compositor offers them, or under X (DISPLAY)");
    // Either shell is enough. The other globals, such as the viewporter or the seat, may stay
    // null, so their users must test for that.
    if (!globals_.layerShell && !globals_.wmBase)
        throw PlatformError("sszek: the Wayland compositor '" + name_ +
                            "' offers no shell sszek can use (neither zwlr_layer_shell_v1 nor xdg_wm_base); run "
                            "sszek under another compositor, or under X (DISPLAY)");
}

// The callbacks go first, so nothing calls out during teardown. Every proxy must be gone before
// its display is disconnected, and the flush sends the requests still buffered.
Connection::~Connection() {
    outputsChanged_ = nullptr;
    seatCapabilities_ = nullptr;
    outputs_.clear();
    globals_ = Globals{};
    registry_.reset();
    if (display_) wl_display_flush(display_.get());
    display_.reset();
}

void Connection::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t version) {
    auto& c = *static_cast<Connection*>(data);
    Globals& g = c.globals_;
    // Comparing through a string_view compares the text; two plain char pointers would compare
    // addresses.
    const std::string_view is(interface);
    if (is == wl_compositor_interface.name && !g.compositor) {
        g.compositor = bindGlobal<wl_compositor>(registry, name, wl_compositor_interface, version, kCompositorVersion);
    } else if (is == wl_shm_interface.name && !g.shm) {
        g.shm = bindGlobal<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (is == xdg_wm_base_interface.name && !g.wmBase) {
        g.wmBase = bindGlobal<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(g.wmBase.get(), &kWmBaseListener, nullptr);
    } else if (is == zwlr_layer_shell_v1_interface.name && !g.layerShell) {
        g.layerShell = bindGlobal<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, version, 4);
    } else if (is == wp_viewporter_interface.name && !g.viewporter) {
        g.viewporter = bindGlobal<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
    } else if (is == wp_fractional_scale_manager_v1_interface.name && !g.fractionalScale) {
        g.fractionalScale = bindGlobal<wp_fractional_scale_manager_v1>(
            registry, name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (is == zxdg_decoration_manager_v1_interface.name && !g.decorations) {
        g.decorations =
            bindGlobal<zxdg_decoration_manager_v1>(registry, name, zxdg_decoration_manager_v1_interface, version, 1);
    } else if (is == wl_seat_interface.name && !g.seat) {
        // One seat is the session's keyboard and pointer; a second is rare
        // and would only repeat the first's keys.
        g.seat = bindGlobal<wl_seat>(registry, name, wl_seat_interface, version, kSeatVersion);
        c.seatName_ = name;
        wl_seat_add_listener(g.seat.get(), &SeatEvents::listener, &c);
    } else if (is == wl_output_interface.name) {
        c.addOutput(name, version);
    } else if (is == "zwlr_screencopy_manager_v1") {
        // Only the name and version are noted here, without a bind. A name of 0 stands for none.
        g.screencopyName = name;
        g.screencopyVersion = version;
    }
}

void Connection::globalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& c = *static_cast<Connection*>(data);
    const auto gone = std::find_if(c.outputs_.begin(), c.outputs_.end(),
                                   [name](const std::unique_ptr<Output>& o) { return o->name == name; });
    if (gone != c.outputs_.end()) {
        // The record goes before the callback runs, so outputs() no longer lists it there.
        // Pointers taken from an earlier outputs() call to this record dangle from here on.
        c.outputs_.erase(gone);
        c.outputChanged();
        return;
    }
    if (name == c.seatName_) {
        c.seatName_ = 0;
        c.seatCaps_ = 0;
        // Listeners hear of 0 capabilities while the seat proxy still exists, so they can let go
        // of what they took from it. The reset then allows a seat announced later to be bound.
        if (c.seatCapabilities_) c.seatCapabilities_(0);
        c.globals_.seat.reset();
    }
    if (name == c.globals_.screencopyName) c.globals_.screencopyName = 0;
}

void Connection::addOutput(std::uint32_t name, std::uint32_t version) {
    auto o = std::make_unique<Output>();
    o->name = name;
    o->owner = this;
    o->output = bindGlobal<wl_output>(registry_.get(), name, wl_output_interface, version, kOutputVersion);
    // The raw pointer stays good after the move below, since moving the unique_ptr leaves the
    // Output where it is.
    wl_output_add_listener(o->output.get(), &OutputEvents::listener, o.get());
    outputs_.push_back(std::move(o));
}

void Connection::outputChanged() {
    if (outputsChanged_) outputsChanged_();
}

void Connection::onSeatCapabilities(std::function<void(std::uint32_t)> changed) {
    seatCapabilities_ = std::move(changed);
    // The constructor's round trips have usually brought the capabilities before anyone can
    // register, so the stored value is replayed at once.
    if (seatCapabilities_ && seatCaps_) seatCapabilities_(seatCaps_);
}

// Leaves out outputs whose first done event has not come. The order is left to right, then top to
// bottom: (1920,0), (0,1080), (0,0) becomes (0,0), (0,1080), (1920,0). Outputs at the same place
// keep their order of announcement.
std::vector<const Output*> Connection::outputs() const {
    std::vector<const Output*> done;
    for (const auto& o : outputs_)
        if (o->done) done.push_back(o.get());
    std::stable_sort(done.begin(), done.end(),
                     [](const Output* a, const Output* b) { return a->x != b->x ? a->x < b->x : a->y < b->y; });
    return done;
}

std::string Connection::socketPath() const {
    // An absolute name is already the whole path; any other is relative to XDG_RUNTIME_DIR.
    if (!name_.empty() && name_.front() == '/') return name_;
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return std::string(dir && *dir ? dir : "") + "/" + name_;
}

// Blocks until the compositor has handled all requests sent so far. Handlers, and the callbacks
// they call, can run inside this call.
void Connection::roundtrip() {
    if (wl_display_roundtrip(display_.get()) < 0) fail();
}

// Looks only at the error already recorded and neither reads nor waits. Such an error is fatal to
// the connection and does not clear.
void Connection::check() const {
    if (wl_display_get_error(display_.get()) != 0) fail();
}

// Does not return. EPROTO means the compositor rejected a request, and only then are an interface
// and a code available to name.
void Connection::fail() const {
    const int error = wl_display_get_error(display_.get());
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display_.get(), &interface, &id);
        throw PlatformError("sszek: the Wayland compositor '" + name_ + "' refused a request (" +
                            (interface ? interface->name : "?") + " error " + std::to_string(code) +
                            "); please report this with the compositor's name and version");
    }
    // With no error recorded, EPIPE stands in, so the message does not report success as the
    // cause.
    throw PlatformError("sszek: the Wayland compositor '" + name_ + "' went away (" +
                        std::strerror(error ? error : EPIPE) + "); start sszek again once the desktop is back");
}

}  // namespace sszek::platform::wayland
