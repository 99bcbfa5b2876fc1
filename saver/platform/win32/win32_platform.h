// The Win32 back end: the saver's window (over every monitor, in an ordinary
// window, or as a child of the Screen Saver Settings dialog's preview), its
// input, the pointer through ShowCursor and the desktop read by BitBlt.
#pragma once

#include "platform/display.h"

#include <memory>

namespace sszek::platform::win32 {

std::unique_ptr<Platform> openPlatform(const DisplayOptions& options);

bool showMessageBox(std::string_view title, std::string_view text);

// The event the end signals (Ctrl+C, Ctrl+Break, closing the console) set.
void* endSignalEvent();

}  // namespace sszek::platform::win32
