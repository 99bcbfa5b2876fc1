#include "platform/wayland/wayland_screencopy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "platform/end_signals.h"
#include "platform/input_wait.h"
#include "platform/wayland/wayland_shm_buffer.h"
#include "platform/wayland/wayland_shm_image.h"

namespace sszek::platform::wayland {
namespace {

// A wrapper of the caller's proxy that sends on our queue; the caller's
// proxy itself is left as it was.
struct WrapperDestroyer {
    void operator()(void* wrapper) const {
        if (wrapper) wl_proxy_wrapper_destroy(wrapper);
    }
};
template <typename T>
using Wrapper = std::unique_ptr<T, WrapperDestroyer>;

template <typename T>
Wrapper<T> wrapOnQueue(T* proxy, wl_event_queue* queue) {
    Wrapper<T> wrapper(static_cast<T*>(wl_proxy_create_wrapper(proxy)));
    if (wrapper) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper.get()), queue);
    return wrapper;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

class Mapping {
public:
    Mapping(int fd, std::size_t size)
        : size_(size), data_(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) {}
    ~Mapping() {
        if (data_ != MAP_FAILED) ::munmap(data_, size_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    bool valid() const { return data_ != MAP_FAILED; }
    std::span<const std::uint8_t> bytes() const { return {static_cast<const std::uint8_t*>(data_), size_}; }

private:
    std::size_t size_;
    void* data_;
};

// Memory the compositor writes the copy into: a file only we and it can
// reach, of `size` bytes.
struct SharedMemory {
    explicit SharedMemory(std::size_t size)
        : file(::memfd_create("sszek-screencopy", MFD_CLOEXEC)),
          mapping(file.get() >= 0 && ::ftruncate(file.get(), static_cast<off_t>(size)) == 0 ? file.get() : -1, size) {}
    bool valid() const { return mapping.valid(); }
    FileDescriptor file;
    Mapping mapping;
};

// What the frame has said so far.
struct FrameState {
    std::optional<ShmLayout> layout;  // the best readable wl_shm buffer offered
    bool offersDone = false;
    bool yInvert = false;
    bool ready = false;
    bool failed = false;
};

FrameState& stateOf(void* data) { return *static_cast<FrameState*>(data); }

const zwlr_screencopy_frame_v1_listener kFrameEvents = {
    .buffer =
        [](void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format, std::uint32_t width, std::uint32_t height,
           std::uint32_t stride) {
            FrameState& s = stateOf(data);
            const bool fits = width <= INT_MAX && height <= INT_MAX && stride <= INT_MAX;
            if (fits && readableShmFormat(format) && (!s.layout || preferShmFormat(format, s.layout->format)))
                s.layout =
                    ShmLayout{format, static_cast<int>(width), static_cast<int>(height), static_cast<int>(stride)};
            // Before version 3 this one offer is all there is.
            if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(frame)) < 3) s.offersDone = true;
        },
    .flags = [](void* data, zwlr_screencopy_frame_v1*,
                std::uint32_t flags) { stateOf(data).yInvert = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT; },
    .ready = [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                std::uint32_t) { stateOf(data).ready = true; },
    .failed = [](void* data, zwlr_screencopy_frame_v1*) { stateOf(data).failed = true; },
    .damage = [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    // A GPU buffer is of no use to a show drawn by the processor.
    .linux_dmabuf = [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {},
    .buffer_done = [](void* data, zwlr_screencopy_frame_v1*) { stateOf(data).offersDone = true; },
};

// Dispatches `queue` alone until `done` holds: true then; false when the
// deadline passes, an end signal comes or the connection fails first.
bool dispatchUntil(wl_display* display, wl_event_queue* queue, const std::function<bool()>& done,
                   WaitClock::time_point deadline) {
    const int fd = wl_display_get_fd(display);
    for (;;) {
        if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
        if (done()) return true;
        // Refused while events of ours wait unread; the next turn runs them.
        if (wl_display_prepare_read_queue(display, queue) != 0) continue;
        const int flushed = wl_display_flush(display);
        const std::optional<int> timeout = pollTimeout(deadline);
        if ((flushed < 0 && errno != EAGAIN) || !timeout) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd fds[2] = {{fd, static_cast<short>(POLLIN | (flushed < 0 ? POLLOUT : 0)), 0}, {endSignalFd(), POLLIN, 0}};
        const int n = ::poll(fds, 2, *timeout);
        if (n < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            return false;
        }
        if (n > 0 && (fds[1].revents & POLLIN)) {
            wl_display_cancel_read(display);
            return false;
        }
        if (n > 0 && (fds[0].revents & POLLIN)) {
            if (wl_display_read_events(display) < 0) return false;
            continue;
        }
        wl_display_cancel_read(display);
        if (n > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    }
}

// One output's copy on its way.
struct Capture {
    wl_output* output = nullptr;
    wl_output_transform transform = WL_OUTPUT_TRANSFORM_NORMAL;
    FrameState state;
    WlPtr<zwlr_screencopy_frame_v1> frame;
    std::unique_ptr<SharedMemory> memory;
    WlPtr<wl_buffer> buffer;
    bool copying = false;
};

// Every output's copy at once: a compositor answers each at its output's
// next frame, so copies one after the other would wait a frame each. An
// output that fails, or has not answered by `end`, is nullopt alone.
std::vector<std::optional<Image>> copyOutputs(wl_display* display, wl_shm* shm, zwlr_screencopy_manager_v1* manager,
                                              std::span<const OutputArea> outputs, WaitClock::time_point end) {
    std::vector<std::optional<Image>> copies(outputs.size());
    if (!display || !shm || !manager || wl_display_get_error(display) != 0) return copies;
    // Declared first, so that it outlives every proxy made on it.
    const WlPtr<wl_event_queue> queue(wl_display_create_queue(display));
    if (!queue) return copies;
    const auto managerOnQueue = wrapOnQueue(manager, queue.get());
    const auto shmOnQueue = wrapOnQueue(shm, queue.get());
    if (!managerOnQueue || !shmOnQueue) return copies;

    std::vector<std::unique_ptr<Capture>> captures;
    for (const OutputArea& o : outputs) {
        auto c = std::make_unique<Capture>();
        c->output = o.output;
        c->transform = o.transform;
        // The pointer stays out: the outline is of the desktop alone.
        if (o.output) c->frame.reset(zwlr_screencopy_manager_v1_capture_output(managerOnQueue.get(), 0, o.output));
        if (c->frame)
            zwlr_screencopy_frame_v1_add_listener(c->frame.get(), &kFrameEvents, &c->state);
        else
            c->state.failed = true;
        captures.push_back(std::move(c));
    }
    const auto all = [&](auto&& settled) {
        for (const auto& c : captures)
            if (!settled(*c)) return false;
        return true;
    };
    // What has not offered its buffers by the deadline is given up; an end
    // signal or a broken connection gives up all.
    const bool offered = dispatchUntil(
        display, queue.get(),
        [&] { return all([](const Capture& c) { return c.state.offersDone || c.state.failed; }); }, end);
    if (!offered && (WaitClock::now() < end || wl_display_get_error(display) != 0)) return copies;
    for (auto& c : captures) {
        if (c->state.failed || !c->state.offersDone || !c->state.layout) continue;
        const ShmLayout layout = *c->state.layout;
        const std::size_t size = static_cast<std::size_t>(layout.stride) * layout.height;
        if (!usableShmLayout(layout, size) || size > INT32_MAX) continue;
        c->memory = std::make_unique<SharedMemory>(size);
        if (!c->memory->valid()) continue;
        {
            const WlPtr<wl_shm_pool> pool(
                wl_shm_create_pool(shmOnQueue.get(), c->memory->file.get(), static_cast<std::int32_t>(size)));
            if (!pool) continue;
            c->buffer.reset(
                wl_shm_pool_create_buffer(pool.get(), 0, layout.width, layout.height, layout.stride, layout.format));
        }
        if (!c->buffer) continue;
        zwlr_screencopy_frame_v1_copy(c->frame.get(), c->buffer.get());
        c->copying = true;
    }
    dispatchUntil(
        display, queue.get(),
        [&] { return all([](const Capture& c) { return !c.copying || c.state.ready || c.state.failed; }); }, end);
    for (std::size_t i = 0; i < captures.size(); ++i) {
        const Capture& c = *captures[i];
        if (c.copying && c.state.ready && !c.state.failed)
            copies[i] = imageFromShm(c.memory->mapping.bytes(), *c.state.layout, c.state.yInvert, c.transform);
    }
    return copies;
}

}  // namespace

std::optional<Image> copyOutput(wl_display* display, wl_shm* shm, zwlr_screencopy_manager_v1* manager,
                                wl_output* output, wl_output_transform transform, std::chrono::milliseconds deadline) {
    if (!output) return std::nullopt;
    const OutputArea one{output, transform, PixelRect{}};
    return std::move(
        copyOutputs(display, shm, manager, std::span<const OutputArea>(&one, 1), WaitClock::now() + deadline).front());
}

std::optional<Image> copyDesktop(wl_display* display, wl_shm* shm, zwlr_screencopy_manager_v1* manager,
                                 std::span<const OutputArea> areas, PixelSize size,
                                 std::chrono::milliseconds deadline) {
    if (size.width <= 0 || size.height <= 0) return std::nullopt;
    const WaitClock::time_point end = WaitClock::now() + deadline;
    Image desktop{size.width, size.height,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(size.width) * size.height)};
    // Only the outputs with some of their area in the picture are copied.
    std::vector<OutputArea> wanted;
    for (const OutputArea& area : areas)
        if (!clipRect(area.rect, PixelRect{0, 0, size.width, size.height}).empty()) wanted.push_back(area);
    const std::vector<std::optional<Image>> copies = copyOutputs(display, shm, manager, wanted, end);
    bool any = false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const OutputArea& area = wanted[i];
        const PixelRect r = clipRect(area.rect, PixelRect{0, 0, size.width, size.height});
        const std::optional<Image>& copy = copies[i];
        if (!copy) continue;
        any = true;
        // The area's own size is what the show draws at; a copy of another
        // (a scale the compositor rounds differently) is fitted to it.
        for (int y = 0; y < r.height; ++y) {
            const int sy =
                static_cast<int>(static_cast<long long>(y + r.y - area.rect.y) * copy->height / area.rect.height);
            std::uint32_t* row = desktop.pixels.data() + static_cast<std::size_t>(r.y + y) * size.width + r.x;
            for (int x = 0; x < r.width; ++x) {
                const int sx =
                    static_cast<int>(static_cast<long long>(x + r.x - area.rect.x) * copy->width / area.rect.width);
                row[x] = copy->at(sx, sy);
            }
        }
    }
    if (!any) return std::nullopt;
    return desktop;
}

}  // namespace sszek::platform::wayland
