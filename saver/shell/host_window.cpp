/*
 * Gives windows under 640 pixels wide a 640x480 layout, judging by width alone.
 */
#include "shell/host_window.h"

namespace sszek::shell {

std::optional<platform::PixelSize> previewLogicalSize(platform::PixelSize window) {
    if (window.width < 640) return platform::PixelSize{640, 480};
    return std::nullopt;
}

}  // namespace sszek::shell
