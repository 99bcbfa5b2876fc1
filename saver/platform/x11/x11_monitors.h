// The monitors of an X screen: RandR 1.5's, or Xinerama's, or the whole
// screen; and following their changes while the show runs.
#pragma once

#include <optional>
#include <vector>

#include "platform/input_wait.h"
#include "platform/platform.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace sszek::platform::x11 {

// The monitors of the display's default screen as the server reports them,
// in root-window pixels, not yet laid out (platform/monitor_layout.h): RandR
// 1.5's active monitors (outputs, and what `xrandr --setmonitor` made of
// them), or Xinerama's screens where those show more of the root (a server
// that joins several screens, whose RandR knows only the first), or none
// when the server has neither. Twips per pixel from each monitor's physical
// size where RandR knows a believable one, else `fallbackTwipsX/Y`.
std::vector<Monitor> readMonitors(Display* display, double fallbackTwipsX, double fallbackTwipsY);

// The screen's size and monitors, read again when RandR reports a change of
// the screen, its CRTCs or its outputs. A change comes as a burst of events
// (an output's mode, the CRTC, the screen's size): the re-read waits until
// they have stopped coming for a moment, so a burst is one change, read well
// within a second. (RandR has no event for `xrandr --setmonitor`: monitors
// made that way are read at the start and with the next change.)
class MonitorWatch {
public:
    MonitorWatch(Display* display, double fallbackTwipsX, double fallbackTwipsY);
    MonitorWatch(const MonitorWatch&) = delete;
    MonitorWatch& operator=(const MonitorWatch&) = delete;

    PixelSize rootSize() const { return rootSize_; }
    const std::vector<Monitor>& monitors() const { return monitors_; }

    // Takes RandR's events; true when `event` was one.
    bool note(const XEvent& event);
    // When the re-read is due; nullopt while no change is waiting.
    std::optional<WaitClock::time_point> dueAt() const;
    bool due() const;
    // Reads the screen again: whether its size or its monitors changed.
    bool reread();

private:
    Display* display_;
    double fallbackTwipsX_, fallbackTwipsY_;
    int randrEventBase_ = -1;
    PixelSize rootSize_;
    std::vector<Monitor> monitors_;
    std::optional<WaitClock::time_point> firstEvent_, lastEvent_;
};

}  // namespace sszek::platform::x11
