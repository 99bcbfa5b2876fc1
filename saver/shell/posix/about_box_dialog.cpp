// The About box where the program draws it itself: in a dialog window of
// the display's back end.
#include "platform/display.h"
#include "runtime/runtime.h"
#include "shell/about_box.h"
#include "shell/program_icon.h"

#include <cmath>
#include <memory>
#include <optional>

namespace sszek::shell {
namespace {

constexpr double kAssumedDpi = 96.0;

std::unique_ptr<platform::Platform> openDialog(const std::string& title, platform::PixelSize size,
                                               const std::string& displayName) {
    platform::DisplayOptions d;
    d.displayName = displayName;
    d.mode = platform::DisplayMode::Dialog;
    d.windowSize = size;
    d.title = title;
    d.icon = programIcon();
    return platform::openDisplay(d);
}

}  // namespace

bool showAboutBox(const std::string& title, const std::string& text, const std::string& displayName) {
    if (!platform::haveDisplay(displayName)) return false;
    std::optional<AboutBox> box(std::in_place, text, kAssumedDpi);
    if (!box->canDrawText())
        throw runtime::RuntimeFailure(
            "sszek: no installed font can draw Japanese; install the Debian package "
            "fonts-ipafont-mincho (apt-get install fonts-ipafont-mincho)");
    std::unique_ptr<platform::Platform> dialog = openDialog(title, box->size(), displayName);
    // The display's resolution is known once it is open; a box laid out for
    // another one is laid out again, before anything was shown.
    const double dpi = 1440.0 / dialog->screen().twipsPerPixelX;
    if (std::abs(dpi - kAssumedDpi) >= 1.0) {
        box.emplace(text, dpi);
        dialog.reset();
        dialog = openDialog(title, box->size(), displayName);
    }
    runAboutBox(*dialog, *box);
    return true;
}

}  // namespace sszek::shell
