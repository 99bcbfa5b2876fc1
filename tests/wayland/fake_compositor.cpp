/*
 * Plays the server side of a Wayland connection in the test's own process, offering shared memory,
 * one output and a screencopy manager. The constructor builds the display and its single client
 * over a socket pair, then hands the event loop to a thread. Binding a global gives its resource a
 * pointer to the compositor, through which the request handlers reach the scripted capture_. A
 * capture request makes a frame and offers a buffer; a copy request on that frame fills the
 * client's buffer or fails. Handlers run on the loop's thread, so only stop_ and copies_ are
 * atomic, and capture_ stays unchanged after construction.
 */
#include "fake_compositor.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <utility>

#include <wayland-server-protocol.h>

#include "wlr-screencopy-unstable-v1-server-protocol.h"

namespace sszek::test {

namespace {
// Works only on resources whose user data is the compositor, as the bind functions and capture()
// set it.
FakeCompositor& self(wl_resource* r) { return *static_cast<FakeCompositor*>(wl_resource_get_user_data(r)); }
void destroyResource(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
}  // namespace

FakeCompositor::FakeCompositor(FakeCapture capture) : capture_(std::move(capture)) {
    display_ = wl_display_create();
    if (!display_ || wl_display_init_shm(display_) != 0) throw std::runtime_error("cannot make a Wayland display");
    // wl_display_init_shm announces ARGB8888 and XRGB8888 by itself; other formats must be added
    // before a client may make buffers in them.
    for (std::uint32_t f : {WL_SHM_FORMAT_XBGR8888, WL_SHM_FORMAT_XRGB2101010, WL_SHM_FORMAT_RGB565})
        wl_display_add_shm_format(display_, f);
    wl_global_create(display_, &wl_output_interface, 3, this, bindOutput);
    wl_global_create(display_, &zwlr_screencopy_manager_v1_interface, static_cast<int>(capture_.version), this,
                     bindManager);
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("no socket pair");
    clientFd_ = fds[0];
    if (!wl_client_create(display_, fds[1])) throw std::runtime_error("cannot take the client");
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    wl_event_loop* loop = wl_display_get_event_loop(display_);
    // The callback does nothing, not even read the eventfd: its only use is to make a blocked
    // dispatch return.
    wakeSource_ = wl_event_loop_add_fd(
        loop, wake_, WL_EVENT_READABLE, [](int, std::uint32_t, void*) { return 0; }, nullptr);
    // Started last, since libwayland's display is not made for use by two threads at once.
    // Flushing comes before dispatch because dispatch waits without limit, and replies queued by
    // the last handlers would otherwise sit unsent while the client waits for them.
    thread_ = std::thread([this, loop] {
        while (!stop_.load()) {
            wl_display_flush_clients(display_);
            wl_event_loop_dispatch(loop, -1);
        }
    });
}

// The eventfd stays readable once written, so a write that lands between the thread's check of
// stop_ and its dispatch still wakes it. The join must come before the display is torn down, as
// the thread uses it until then.
FakeCompositor::~FakeCompositor() {
    stop_.store(true);
    const std::uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
    }
    if (thread_.joinable()) thread_.join();
    wl_display_destroy_clients(display_);
    // The display frees no source that is still on its loop.
    if (wakeSource_) wl_event_source_remove(wakeSource_);
    wl_display_destroy(display_);
    ::close(wake_);
    if (clientFd_ >= 0) ::close(clientFd_);
}

// Leaves -1 behind, so the caller owns the descriptor and the destructor closes it only if nobody
// took it. A second call returns -1.
int FakeCompositor::takeClientFd() { return std::exchange(clientFd_, -1); }

void FakeCompositor::bindOutput(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* r = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    static const struct wl_output_interface kOutput = {.release = destroyResource};
    wl_resource_set_implementation(r, &kOutput, data, nullptr);
    const auto& c = static_cast<FakeCompositor*>(data)->capture_;
    wl_output_send_geometry(r, 0, 0, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "sszek", "test", WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, c.width, c.height, 60000);
    if (version >= 2) wl_output_send_done(r);
}

void FakeCompositor::bindManager(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* r = wl_resource_create(client, &zwlr_screencopy_manager_v1_interface, static_cast<int>(version), id);
    // A region request is answered with the whole output: its rectangle is dropped. Passing a null
    // client works because capture() takes the client from the manager's resource.
    static const struct zwlr_screencopy_manager_v1_interface kManager = {
        .capture_output = capture,
        .capture_output_region = [](wl_client*, wl_resource* m, std::uint32_t id, std::int32_t cursor,
                                    wl_resource* output, std::int32_t, std::int32_t, std::int32_t,
                                    std::int32_t) { capture(nullptr, m, id, cursor, output); },
        .destroy = destroyResource,
    };
    wl_resource_set_implementation(r, &kManager, data, nullptr);
}

void FakeCompositor::capture(wl_client*, wl_resource* manager, std::uint32_t id, std::int32_t, wl_resource*) {
    FakeCompositor& c = self(manager);
    // Made even when no answer will follow, because the client has already given the frame this id
    // and may still send requests on it, such as destroy.
    wl_resource* frame = wl_resource_create(wl_resource_get_client(manager), &zwlr_screencopy_frame_v1_interface,
                                            wl_resource_get_version(manager), id);
    static const struct zwlr_screencopy_frame_v1_interface kFrame = {
        .copy = copy,
        .destroy = destroyResource,
        .copy_with_damage = copy,
    };
    wl_resource_set_implementation(frame, &kFrame, &c, nullptr);
    const FakeCapture& f = c.capture_;
    if (!f.answers) return;
    if (f.failsAtOnce) {
        zwlr_screencopy_frame_v1_send_failed(frame);
        return;
    }
    // The dmabuf offer and buffer_done exist only from version 3, where buffer_done closes the
    // list of offers. A version 2 client gets the single buffer event and nothing after it.
    const bool v3 = wl_resource_get_version(frame) >= 3;
    if (f.offersDmabuf && v3) zwlr_screencopy_frame_v1_send_linux_dmabuf(frame, 0x34325258, f.width, f.height);
    zwlr_screencopy_frame_v1_send_buffer(frame, f.format, f.width, f.height, f.stride);
    if (v3) zwlr_screencopy_frame_v1_send_buffer_done(frame);
}

void FakeCompositor::copy(wl_client*, wl_resource* frame, wl_resource* buffer) {
    FakeCompositor& c = self(frame);
    // Counted before any check, so failed and refused copies count too.
    c.copies_.fetch_add(1);
    const FakeCapture& f = c.capture_;
    if (f.failsTheCopy) {
        zwlr_screencopy_frame_v1_send_failed(frame);
        return;
    }
    wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    // The buffer must match the offer in all four values, which also keeps the writes below within
    // its rows. A protocol error ends the whole connection, so the client's next roundtrip fails.
    if (!shm || wl_shm_buffer_get_format(shm) != f.format || wl_shm_buffer_get_width(shm) != f.width ||
        wl_shm_buffer_get_height(shm) != f.height || wl_shm_buffer_get_stride(shm) != f.stride) {
        wl_resource_post_error(frame, ZWLR_SCREENCOPY_FRAME_V1_ERROR_INVALID_BUFFER, "not the buffer offered");
        return;
    }
    // Between begin and end, libwayland catches the SIGBUS raised if the client's file is shorter
    // than its pool claims.
    wl_shm_buffer_begin_access(shm);
    auto* data = static_cast<std::uint8_t*>(wl_shm_buffer_get_data(shm));
    for (int y = 0; y < f.height; ++y) {
        // Rows step by stride, leaving padding untouched, while the picture is packed by width.
        // With height 24, stride 128 and yInvert, picture row 0 goes to buffer row 23, at byte
        // 2944.
        std::uint8_t* row = data + static_cast<std::size_t>(f.yInvert ? f.height - 1 - y : y) * f.stride;
        for (int x = 0; x < f.width; ++x) {
            const std::uint32_t word = f.encode(f.picture[static_cast<std::size_t>(y) * f.width + x]);
            // Written low byte first whatever the host's byte order: 0xFF102030 becomes 30 20 10
            // FF.
            for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<std::uint8_t>(word >> (8 * i));
        }
    }
    wl_shm_buffer_end_access(shm);
    // The flags must precede ready, which tells the client that the pixels are complete and ends
    // the frame's events.
    zwlr_screencopy_frame_v1_send_flags(frame, f.yInvert ? ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT : 0);
    zwlr_screencopy_frame_v1_send_ready(frame, 0, 0, 0);
}

}  // namespace sszek::test
