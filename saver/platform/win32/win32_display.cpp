#include "platform/display.h"

#include "platform/win32/win32_platform.h"

namespace sszek::platform {

std::unique_ptr<Platform> openDisplay(const DisplayOptions& options) { return win32::openPlatform(options); }

// A Windows session always has its desktop.
bool haveDisplay(const std::string& /*displayName*/) { return true; }

}  // namespace sszek::platform
