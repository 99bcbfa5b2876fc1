// The About box on Windows: the system's own message box, with its
// information icon, as every other screen saver's.
#include "platform/win32/win32_platform.h"
#include "shell/about_box.h"

namespace sszek::shell {

bool showAboutBox(const std::string& title, const std::string& text, const std::string& /*displayName*/) {
    return platform::win32::showMessageBox(title, text);
}

}  // namespace sszek::shell
