/*
 * Reads the monitors of an X display from RandR and Xinerama, settles which of the two to believe,
 * and notices when the answer changes. Either source yields an empty list when its extension is
 * absent or its request fails, so readMonitors chooses between lists and handles no errors itself.
 * MonitorWatch subscribes to RandR's events and keeps the last state read. Its caller passes
 * events to note, sleeps until dueAt, and calls reread once due, which clears the burst and tells
 * whether anything really changed.
 */
#include "platform/x11/x11_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

#include "platform/monitor_layout.h"
#include "platform/x11/x11_errors.h"

namespace sszek::platform::x11 {
namespace {

using namespace std::chrono_literals;

// Quiet this long after RandR's last event, the burst is over; however long
// it goes on, the change is read this long after its first event.
constexpr auto kSettleQuiet = 100ms;
constexpr auto kSettleAtMost = 400ms;

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};
struct MonitorsDeleter {
    void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

// XRRGetMonitors is a RandR 1.5 request, so the version the server reports is checked as well as
// the extension's presence: 1.4 is refused, 1.5 and 2.0 pass.
bool haveRandr15(Display* display) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return false;
    if (!XRRQueryVersion(display, &major, &minor)) return false;
    return major > 1 || (major == 1 && minor >= 5);
}

std::vector<Monitor> randrMonitors(Display* display, double twipsX, double twipsY) {
    if (!haveRandr15(display)) return {};
    // The trap must be set before the request, so that an X error ends in an empty list instead of
    // reaching the error handler in force outside.
    ErrorTrap trap(display);
    int count = 0;
    std::unique_ptr<XRRMonitorInfo, MonitorsDeleter> info(
        XRRGetMonitors(display, DefaultRootWindow(display), True, &count));
    if (trap.failed() || !info) return {};
    std::vector<Monitor> monitors;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = info.get()[i];
        monitors.push_back(measuredMonitor({m.x, m.y, m.width, m.height}, m.mwidth, m.mheight, twipsX, twipsY));
    }
    return monitors;
}

std::vector<PixelRect> xineramaScreens(Display* display) {
    int eventBase = 0, errorBase = 0;
    if (!XineramaQueryExtension(display, &eventBase, &errorBase)) return {};
    ErrorTrap trap(display);
    if (!XineramaIsActive(display)) return {};
    int count = 0;
    std::unique_ptr<XineramaScreenInfo, XFreeDeleter> screens(XineramaQueryScreens(display, &count));
    if (trap.failed() || !screens) return {};
    std::vector<PixelRect> rects;
    for (int i = 0; i < count; ++i) {
        const XineramaScreenInfo& s = screens.get()[i];
        rects.push_back({s.x_org, s.y_org, s.width, s.height});
    }
    return rects;
}

// Asks the server, since DisplayWidth and DisplayHeight are Xlib's client-side copy, which goes
// stale on a resize until XRRUpdateConfiguration is called. That copy serves only when the request
// fails.
PixelSize rootSizeOf(Display* display) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ErrorTrap trap(display);
    if (!XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border, &depth) ||
        trap.failed()) {
        const int screen = DefaultScreen(display);
        return {DisplayWidth(display, screen), DisplayHeight(display, screen)};
    }
    return {static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

std::vector<Monitor> readMonitors(Display* display, double fallbackTwipsX, double fallbackTwipsY) {
    std::vector<Monitor> randr = randrMonitors(display, fallbackTwipsX, fallbackTwipsY);
    std::vector<Monitor> xinerama;
    for (const PixelRect& rect : xineramaScreens(display)) {
        // A head that RandR knows too has RandR's physical size.
        Monitor head{rect, fallbackTwipsX, fallbackTwipsY};
        // Only an exactly equal rectangle counts as the same head; one that differs by a pixel
        // keeps the fallback twips.
        for (const Monitor& known : randr)
            if (known.rect == rect) head = known;
        xinerama.push_back(head);
    }
    std::vector<Monitor> chosen;
    if (randr.empty() || xinerama.empty()) {
        chosen = randr.empty() ? xinerama : randr;
    } else {
        // Where RandR joins the screen's outputs, Xinerama's screens are
        // RandR's monitors again; where the server joins several screens,
        // RandR reports only the first of them.
        const ScreenInfo root{rootSizeOf(display), fallbackTwipsX, fallbackTwipsY};
        // Xinerama must show strictly more to win, so a tie goes to RandR. Two 1920x1080 heads
        // side by side, both on the root, make 4147200 pixels against 2073600 if RandR knows just
        // one of them.
        chosen =
            shownPixels(layOutMonitors(xinerama, root)) > shownPixels(layOutMonitors(randr, root)) ? xinerama : randr;
    }
    return keepTheDisplaysSettingUnlessTheyDiffer(std::move(chosen), fallbackTwipsX, fallbackTwipsY);
}

MonitorWatch::MonitorWatch(Display* display, double fallbackTwipsX, double fallbackTwipsY)
    : display_(display), fallbackTwipsX_(fallbackTwipsX), fallbackTwipsY_(fallbackTwipsY) {
    int errorBase = 0, major = 0, minor = 0;
    if (XRRQueryExtension(display_, &randrEventBase_, &errorBase) && XRRQueryVersion(display_, &major, &minor)) {
        // CRTCs and outputs came with RandR 1.2; an older server would
        // refuse to report them.
        const bool outputs = major > 1 || (major == 1 && minor >= 2);
        // Events are selected before the first read below, so a change that falls between the two
        // still arrives as an event and leads to a re-read.
        XRRSelectInput(display_, DefaultRootWindow(display_),
                       RRScreenChangeNotifyMask | (outputs ? RRCrtcChangeNotifyMask | RROutputChangeNotifyMask : 0));
    } else {
        // The extension query may have filled in the event base before the version query failed;
        // -1 makes note turn down every event.
        randrEventBase_ = -1;
    }
    rootSize_ = rootSizeOf(display_);
    monitors_ = readMonitors(display_, fallbackTwipsX_, fallbackTwipsY_);
}

// Extension events have no fixed type numbers: the server assigns a base at run time and RandR's
// types are counted from it.
bool MonitorWatch::note(const XEvent& event) {
    if (randrEventBase_ < 0) return false;
    if (event.type == randrEventBase_ + RRScreenChangeNotify) {
        // Xlib's own idea of the screen's size follows too.
        XRRUpdateConfiguration(const_cast<XEvent*>(&event));
    } else if (event.type != randrEventBase_ + RRNotify) {
        return false;
    }
    lastEvent_ = WaitClock::now();
    // The first stamp stays for the whole burst while the last one moves with each event. Both are
    // set here and both cleared in reread, so dueAt may read the last whenever the first is
    // present.
    if (!firstEvent_) firstEvent_ = lastEvent_;
    return true;
}

std::optional<WaitClock::time_point> MonitorWatch::dueAt() const {
    if (!firstEvent_) return std::nullopt;
    // Events at 0, 80 and 160 ms are due at 260 ms. If they keep coming and the latest is at 350
    // ms, the limit applies and the re-read is due at 400, not 450.
    return std::min(*lastEvent_ + kSettleQuiet, *firstEvent_ + kSettleAtMost);
}

bool MonitorWatch::due() const {
    const auto at = dueAt();
    return at && WaitClock::now() >= *at;
}

bool MonitorWatch::reread() {
    // Cleared before reading, so an event noted later opens a new burst with its own deadline,
    // even when this read already saw its change; that next re-read then returns false.
    firstEvent_.reset();
    lastEvent_.reset();
    const PixelSize size = rootSizeOf(display_);
    std::vector<Monitor> monitors = readMonitors(display_, fallbackTwipsX_, fallbackTwipsY_);
    if (size == rootSize_ && monitors == monitors_) return false;
    rootSize_ = size;
    monitors_ = std::move(monitors);
    return true;
}

}  // namespace sszek::platform::x11
