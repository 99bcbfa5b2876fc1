// Reading a compositor's wl_shm pixels into an Image: the 32-bit formats a
// copy of an output comes in, and the output's rotation undone, so that the
// picture is what the user sees on it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/platform.h"

namespace sszek::platform::wayland {

// How the pixels lie in the buffer: a wl_shm format (wl_shm.format's
// values: 0 and 1 for ARGB/XRGB8888, DRM fourcc codes otherwise), the size
// in pixels and the bytes per row.
struct ShmLayout {
    std::uint32_t format = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Whether pixels of `format` can be read: 32 bits per pixel with 8 or 10
// bits per colour, in any order.
bool readableShmFormat(std::uint32_t format);

// Which of two readable formats to ask for: true when `a` is better than
// `b` (XRGB8888 and ARGB8888 need no conversion).
bool preferShmFormat(std::uint32_t a, std::uint32_t b);

// Whether `layout` is one whose pixels can be read from `bytes` bytes: a
// readable format, a size both ways of 1 to 32768, rows at least as long as
// the pixels and all of them inside.
bool usableShmLayout(const ShmLayout& layout, std::size_t bytes);

// The pixels of the buffer as 0x00RRGGBB (alpha dropped), rows from the
// bottom up when `yInvert`, and then turned back by the output's
// transform (applyOutputTransform), so that the picture stands as the
// output shows it: a 90-degree output gives a picture of the buffer's
// height by its width. nullopt when the layout is not usable.
std::optional<Image> imageFromShm(std::span<const std::uint8_t> bytes, const ShmLayout& layout, bool yInvert,
                                  std::int32_t transform);

// An output's buffer `image` turned back as the output's transform says
// (wl_output_transform's values: 0 normal, 1-3 turns of 90 degrees
// counter-clockwise, 4-7 the same after a mirror about the vertical axis),
// so that it stands as the user sees the output; unknown values leave it
// as it is.
Image applyOutputTransform(const Image& image, std::int32_t transform);

}  // namespace sszek::platform::wayland
