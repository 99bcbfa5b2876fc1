/*
 * Keeps a frame's pixels in a memfd that is mapped here and shared with the compositor as a
 * wl_buffer, so drawing is a plain memory copy. The constructor sets up memory, pool and buffer;
 * copyFrom then fills parts of it, and release clears the busy mark once the compositor is done.
 * copyFrom does not look at that mark, so the caller must check busy() first.
 */
#include "platform/wayland/wayland_shm_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/display.h"

namespace sszek::platform::wayland {
namespace {

// A file descriptor that closes itself.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads errno, so it must come straight after the call that failed.
[[noreturn]] void noMemory(const char* what) {
    throw PlatformError(std::string("sszek: cannot make shared memory for the Wayland compositor (") + what + ": " +
                        std::strerror(errno) + "); free some memory, or run sszek under X (DISPLAY)");
}

}  // namespace

// A side of zero or less becomes 1, as an empty mapping cannot be made: 0x0 gives stride 4 and 4
// bytes.
ShmBuffer::ShmBuffer(wl_shm* shm, PixelSize size) : size_{std::max(1, size.width), std::max(1, size.height)} {
    stride_ = size_.width * 4;
    bytes_ = static_cast<std::size_t>(stride_) * size_.height;
    // Closed when the constructor ends or throws; the mapping and the compositor's own descriptor
    // keep the memory alive.
    Fd memory{::memfd_create("sszek-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING)};
    if (memory.fd < 0) noMemory("memfd_create");
    if (::ftruncate(memory.fd, static_cast<off_t>(bytes_)) != 0) noMemory("ftruncate");
    // The compositor may map it for as long as it likes: it must not shrink.
    ::fcntl(memory.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    void* mapped = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, memory.fd, 0);
    if (mapped == MAP_FAILED) noMemory("mmap");
    pixels_ = static_cast<std::uint8_t*>(mapped);
    WlPtr<wl_shm_pool> pool(wl_shm_create_pool(shm, memory.fd, static_cast<std::int32_t>(bytes_)));
    buffer_.reset(wl_shm_pool_create_buffer(pool.get(), 0, size_.width, size_.height, stride_, WL_SHM_FORMAT_XRGB8888));
    static constexpr wl_buffer_listener listener{release};
    wl_buffer_add_listener(buffer_.get(), &listener, this);
    // The new memory holds nothing of the frame yet, so all of it is owed.
    missed.push_back(PixelRect{0, 0, size_.width, size_.height});
}

ShmBuffer::~ShmBuffer() {
    // The proxy goes first, so that no release event can reach a dead object.
    buffer_.reset();
    if (pixels_) ::munmap(pixels_, bytes_);
}

void ShmBuffer::release(void* data, wl_buffer*) {
    auto& b = *static_cast<ShmBuffer*>(data);
    // Cleared before the callback, which thus finds the buffer free.
    b.busy_ = false;
    if (b.onRelease) b.onRelease();
}

void ShmBuffer::copyFrom(const FrameBuffer& frame, int originX, int originY, const PixelRect& rect) {
    // Only what both the buffer and the frame have.
    PixelRect r = clipRect(rect, PixelRect{0, 0, size_.width, size_.height});
    // Shifted to frame coordinates, cut, then shifted back: with originX 100 and a frame 120 wide,
    // x 0 to 50 becomes 100 to 150, is cut to 100 to 120 and ends as 0 to 20.
    r = clipRect(PixelRect{r.x + originX, r.y + originY, r.width, r.height},
                 PixelRect{0, 0, frame.width, frame.height});
    r.x -= originX;
    r.y -= originY;
    if (r.empty() || !frame.pixels) return;
    for (int y = r.y; y < r.y + r.height; ++y)
        std::memcpy(pixels_ + static_cast<std::ptrdiff_t>(y) * stride_ + static_cast<std::ptrdiff_t>(r.x) * 4,
                    frame.pixels + static_cast<std::ptrdiff_t>(y + originY) * frame.stride +
                        static_cast<std::ptrdiff_t>(r.x + originX) * 4,
                    static_cast<std::size_t>(r.width) * 4);
}

PixelRect clipRect(const PixelRect& r, const PixelRect& bounds) {
    const int x0 = std::max(r.x, bounds.x), y0 = std::max(r.y, bounds.y);
    const int x1 = std::min(r.x + r.width, bounds.x + bounds.width);
    const int y1 = std::min(r.y + r.height, bounds.y + bounds.height);
    // Rectangles that only touch share no pixel and give the empty one.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

void addDamage(std::vector<PixelRect>& list, const PixelRect& r, std::size_t most) {
    if (r.empty()) return;
    for (const PixelRect& d : list)
        if (r.x >= d.x && r.y >= d.y && r.x + r.width <= d.x + d.width && r.y + r.height <= d.y + d.height) return;
    list.push_back(r);
    if (list.size() <= most) return;
    // With `most` 2, {0,0,10,10}, {20,0,10,10} and a new {0,30,5,5} become the single box
    // {0,0,30,35}.
    int x0 = list.front().x, y0 = list.front().y, x1 = x0, y1 = y0;
    for (const PixelRect& d : list) {
        x0 = std::min(x0, d.x);
        y0 = std::min(y0, d.y);
        x1 = std::max(x1, d.x + d.width);
        y1 = std::max(y1, d.y + d.height);
    }
    list.assign(1, PixelRect{x0, y0, x1 - x0, y1 - y0});
}

}  // namespace sszek::platform::wayland
