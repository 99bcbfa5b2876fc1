// One wl_shm buffer in the runtime's pixel format (XRGB8888 is 0x00RRGGBB
// in native order, as the frame), in memory of its own, and whether the
// compositor still holds it: a held buffer is never written.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/platform.h"
#include "platform/wayland/wayland_handles.h"

namespace sszek::platform::wayland {

class ShmBuffer {
public:
    // Throws PlatformError when no shared memory can be had.
    ShmBuffer(wl_shm* shm, PixelSize size);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    PixelSize size() const { return size_; }
    wl_buffer* buffer() const { return buffer_.get(); }
    bool busy() const { return busy_; }
    // Attached and committed: the compositor's until it releases it.
    void attached() {
        busy_ = true;
        fresh_ = false;
    }
    // Never attached yet: the compositor has none of its pixels.
    bool fresh() const { return fresh_; }

    // Copies `rect` (in this buffer's pixels) from `frame`, whose pixel
    // (0, 0) of this buffer lies at (originX, originY).
    void copyFrom(const FrameBuffer& frame, int originX, int originY, const PixelRect& rect);

    // What changed in the frame while this buffer was not being drawn into:
    // copied into it the next time it is.
    std::vector<PixelRect> missed;
    // Called when the compositor gives it back.
    std::function<void()> onRelease;

private:
    static void release(void* data, wl_buffer*);

    PixelSize size_;
    int stride_ = 0;
    std::size_t bytes_ = 0;
    std::uint8_t* pixels_ = nullptr;
    WlPtr<wl_buffer> buffer_;
    bool busy_ = false;
    bool fresh_ = true;
};

// Adds `r` to a list of damage, merging into a bounding box once the list
// grows beyond `most` (copying a little more beats tracking many rectangles).
void addDamage(std::vector<PixelRect>& list, const PixelRect& r, std::size_t most = 32);

// `r` cut to `bounds`.
PixelRect clipRect(const PixelRect& r, const PixelRect& bounds);

}  // namespace sszek::platform::wayland
