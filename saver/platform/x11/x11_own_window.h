// The saver's own window: over the whole screen outside the window manager's
// reach (override-redirect), as screen savers are, an ordinary resizable
// one with its title, class, icon and close button, or a dialog of one
// fixed size that belongs to no other window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/x11/x11_connection.h"

namespace sszek::platform::x11 {

class OwnWindow {
public:
    enum class Kind { FullScreen, Ordinary, Dialog };
    // `area`: where it lies on the screen's root window.
    OwnWindow(const Connection& connection, Kind kind, PixelRect area, const std::string& title);
    ~OwnWindow();
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;

    unsigned long id() const { return window_; }

    // What the server shows where nothing was drawn yet, as a pixel value of
    // the window's format.
    void setBackgroundPixel(unsigned long pixel);
    // _NET_WM_ICON, 0xAARRGGBB: pixels of `transparent` see-through.
    void setIcon(const Image& icon, std::optional<std::uint32_t> transparent);
    void mapRaised();

private:
    void describe(Kind kind, PixelRect area, const std::string& title);

    const Connection& connection_;
    unsigned long window_ = 0;
};

}  // namespace sszek::platform::x11
