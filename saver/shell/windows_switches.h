// The switches the Windows desktop starts a screen saver with: "/s" to run
// it, "/p HWND" (or "/p:HWND") to draw the preview inside the Screen Saver
// Settings dialog, "/c" (or "/c:HWND" and "/c HWND", as the dialog's
// Settings button passes it) for its settings. The letters are compared as
// they are written, as the load handler compares "/c": "/C" runs the saver.
#pragma once

#include "shell/options.h"

namespace sszek::shell {

// Turns a preview switch into drawing into that window, and the settings
// switch with a window into the plain "/c" of the About box. Leaves every
// other command line as it is. Throws UsageError for a preview switch
// without a window handle that the host-window parser takes.
void applyScreenSaverSwitches(Options& options);

}  // namespace sszek::shell
