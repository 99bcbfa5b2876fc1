/*
 * Creates the program's top-level window, tells the window manager what it is, and destroys it at
 * the end. The constructor creates the window unmapped and has describe set its properties at
 * once, so a window manager finds them complete when mapRaised asks for the window to be shown.
 * How much is described depends on the kind: a full-screen window gets only names, class and
 * process id. The connection is held by reference and must outlive the window, since the
 * destructor still sends requests through it.
 */
#include "platform/x11/x11_own_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/display.h"

namespace sszek::platform::x11 {
namespace {

struct XFreeDeleter {
    void operator()(void* p) const { XFree(p); }
};

// XA_STRING means Latin-1, in which the UTF-8 bytes from 0x80 up would read as other characters. A
// title with any such byte gets no legacy name at all.
bool isAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

OwnWindow::OwnWindow(const Connection& connection, Kind kind, PixelRect area, const std::string& title)
    : connection_(connection) {
    Display* d = connection_.display();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = kind == Kind::FullScreen ? True : False;
    attributes.background_pixel = BlackPixel(d, DefaultScreen(d));
    attributes.event_mask =
        KeyPressMask | ButtonPressMask | PointerMotionMask | EnterWindowMask | ExposureMask | StructureNotifyMask;
    // X refuses a width or height of 0 with BadValue, hence at least 1. CopyFromParent takes depth
    // and visual from the root, so the window's pixels have the root's format.
    window_ = XCreateWindow(d, DefaultRootWindow(d), area.x, area.y, static_cast<unsigned>(std::max(1, area.width)),
                            static_cast<unsigned>(std::max(1, area.height)), 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    if (!window_)
        throw PlatformError("sszek: cannot create the saver's window; check that the display accepts new windows");
    describe(kind, area, title);
}

OwnWindow::~OwnWindow() {
    XDestroyWindow(connection_.display(), window_);
    // Xlib buffers requests; without the flush the window could stay on screen until something
    // else is sent.
    XFlush(connection_.display());
}

void OwnWindow::describe(Kind kind, PixelRect area, const std::string& title) {
    Display* d = connection_.display();
    const Atoms& atoms = connection_.atoms();
    // Titles for the window manager and task switchers; the legacy one only
    // in the characters it can carry.
    const auto* utf8 = reinterpret_cast<const unsigned char*>(title.c_str());
    XChangeProperty(d, window_, atoms.netWmName, atoms.utf8String, 8, PropModeReplace, utf8,
                    static_cast<int>(title.size()));
    if (isAscii(title))
        XChangeProperty(d, window_, XA_WM_NAME, XA_STRING, 8, PropModeReplace, utf8, static_cast<int>(title.size()));
    char name[] = "sszek", className[] = "Sszek";
    // Xlib's hint structures are allocated by Xlib and freed with XFree. Each allocation may
    // return null, and then that hint is left out and the window still works.
    std::unique_ptr<XClassHint, XFreeDeleter> classHint(XAllocClassHint());
    if (classHint) {
        classHint->res_name = name;
        classHint->res_class = className;
        XSetClassHint(d, window_, classHint.get());
    }
    // A format 32 property is passed as an array of C long, so the pid is widened first; passing
    // the address of an int would make Xlib read past it where long has 64 bits.
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(d, window_, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // The rest is addressed to a window manager, which does not manage an override-redirect
    // window.
    if (kind == Kind::FullScreen) return;
    // With this protocol the close button sends a client message that the input code can answer;
    // without it a window manager may cut the program's connection instead.
    Atom protocols[] = {atoms.wmDeleteWindow};
    XSetWMProtocols(d, window_, protocols, 1);
    std::unique_ptr<XSizeHints, XFreeDeleter> size(XAllocSizeHints());
    if (size) {
        // Where we put it (centred), unless the window manager knows better.
        size->flags = PPosition | PSize;
        size->x = area.x;
        size->y = area.y;
        size->width = area.width;
        size->height = area.height;
        if (kind == Kind::Dialog) {
            // Drawn for exactly this size: nothing to gain from another.
            size->flags |= PMinSize | PMaxSize;
            size->min_width = size->max_width = area.width;
            size->min_height = size->max_height = area.height;
        }
        XSetWMNormalHints(d, window_, size.get());
    }
    if (kind == Kind::Dialog) {
        // A box of its own program's, over no window of it: transient for the
        // root, as window managers expect of such a dialog, which they then
        // decorate and place as one.
        XSetTransientForHint(d, window_, DefaultRootWindow(d));
        const Atom type = atoms.netWmWindowTypeDialog;
        XChangeProperty(d, window_, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&type), 1);
    }
    std::unique_ptr<XWMHints, XFreeDeleter> hints(XAllocWMHints());
    if (hints) {
        hints->flags = InputHint | StateHint;
        // Says that the window expects the window manager to give it the keyboard focus.
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(d, window_, hints.get());
    }
}

// The server uses the new pixel the next time it fills exposed areas; what is already on screen
// stays as it is.
void OwnWindow::setBackgroundPixel(unsigned long pixel) { XSetWindowBackground(connection_.display(), window_, pixel); }

// The property holds width, height and then the pixels in the image's order: a 16x16 icon makes 2
// + 256 = 258 items.
void OwnWindow::setIcon(const Image& icon, std::optional<std::uint32_t> transparent) {
    if (icon.empty()) return;
    // Format 32 properties are a C long per item, whatever its width.
    std::vector<unsigned long> data;
    data.reserve(2 + icon.pixels.size());
    data.push_back(static_cast<unsigned long>(icon.width));
    data.push_back(static_cast<unsigned long>(icon.height));
    for (const std::uint32_t p : icon.pixels) {
        const std::uint32_t rgb = p & 0xFFFFFFu;
        // The top byte is ignored on both sides of the comparison. With 0xFF00FF as `transparent`,
        // that colour becomes 0, fully clear, while 0x123456 becomes 0xFF123456, fully opaque.
        data.push_back(transparent && rgb == (*transparent & 0xFFFFFFu) ? 0ul : 0xFF000000ul | rgb);
    }
    XChangeProperty(connection_.display(), window_, connection_.atoms().netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(connection_.display());
}

void OwnWindow::mapRaised() { XMapRaised(connection_.display(), window_); }

}  // namespace sszek::platform::x11
