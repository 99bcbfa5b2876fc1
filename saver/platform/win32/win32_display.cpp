#include "platform/display.h"

#include "platform/win32/win32_platform.h"

namespace sszek::platform {

std::unique_ptr<Platform> openDisplay(const DisplayOptions& options) { return win32::openPlatform(options); }

bool showMessageBox(std::string_view title, std::string_view text, const std::string& /*displayName*/) {
    return win32::showMessageBox(title, text);
}

}  // namespace sszek::platform
