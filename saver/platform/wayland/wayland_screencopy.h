// What an output shows, copied through wlroots' screencopy protocol
// (zwlr_screencopy_manager_v1), for the outline picture of the desktop.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "platform/platform.h"
#include "platform/wayland/wayland_handles.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace sszek::platform::wayland {

template <>
struct WlDestroy<zwlr_screencopy_manager_v1> {
    static void destroy(zwlr_screencopy_manager_v1* p) { zwlr_screencopy_manager_v1_destroy(p); }
};
template <>
struct WlDestroy<zwlr_screencopy_frame_v1> {
    static void destroy(zwlr_screencopy_frame_v1* p) { zwlr_screencopy_frame_v1_destroy(p); }
};

// The newest version of the protocol this code speaks.
inline constexpr std::uint32_t kScreencopyVersion = 3;

// How long a copy may take before the start goes on without it.
inline constexpr std::chrono::milliseconds kScreencopyDeadline{2000};

// The pixels `output` shows now, without the pointer, as 0x00RRGGBB at the
// output's own pixel size, upright as `transform` (the output's
// wl_output.geometry transform) says the user sees them. Runs on a queue of
// its own, so none of the caller's listeners is called meanwhile; events
// for the caller's queues that arrive meanwhile wait on those queues
// (already read from the socket: wait with wl_display_prepare_read, which
// says so, not a bare poll). nullopt, never an exit, when the compositor
// reports a failure, offers no wl_shm format that can be read, does not
// answer within `deadline`, an end signal comes, or the connection fails
// (wl_display_get_error then says so).
std::optional<Image> copyOutput(wl_display* display, wl_shm* shm, zwlr_screencopy_manager_v1* manager,
                                wl_output* output, wl_output_transform transform = WL_OUTPUT_TRANSFORM_NORMAL,
                                std::chrono::milliseconds deadline = kScreencopyDeadline);

// Where an output's pixels go in the picture of the whole desktop.
struct OutputArea {
    wl_output* output = nullptr;
    wl_output_transform transform = WL_OUTPUT_TRANSFORM_NORMAL;
    PixelRect rect;  // in the desktop's picture, in pixels
};

// The desktop as the outputs show it now, a picture of `size` with each
// output's copy in its area (resized to it, nearest pixel, where the copy's
// size differs) and black where no output is or a copy failed. All the
// copies share one deadline. nullopt when not one output could be copied.
std::optional<Image> copyDesktop(wl_display* display, wl_shm* shm, zwlr_screencopy_manager_v1* manager,
                                 std::span<const OutputArea> areas, PixelSize size,
                                 std::chrono::milliseconds deadline = kScreencopyDeadline);

}  // namespace sszek::platform::wayland
