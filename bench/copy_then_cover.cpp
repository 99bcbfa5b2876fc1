// The least a saver that keeps a picture of the desktop can do before the
// screen is covered: have the server copy the whole root into a pixmap of
// its own, then map a window of one colour over the screen. Nothing else
// (no fonts, no shared memory, no monitors); it waits for SIGTERM.
//
//   bench_copy_then_cover [--no-copy]     (the colour is RGB 0,0,64)
//
// bench/first_frame.sh starts it beside sszek and fontglide: its time is the
// floor under sszek's start on that server, and --no-copy the same program
// without the copy.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool copy = !(argc > 1 && std::strcmp(argv[1], "--no-copy") == 0);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "bench_copy_then_cover: cannot open the X display; set DISPLAY\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    const unsigned width = static_cast<unsigned>(DisplayWidth(d, screen));
    const unsigned height = static_cast<unsigned>(DisplayHeight(d, screen));
    const auto depth = static_cast<unsigned>(DefaultDepth(d, screen));
    if (copy) {
        const Pixmap kept = XCreatePixmap(d, root, width, height, depth);
        XGCValues values;
        values.subwindow_mode = IncludeInferiors;
        const GC gc = XCreateGC(d, kept, GCSubwindowMode, &values);
        XCopyArea(d, root, kept, gc, 0, 0, width, height, 0, 0);
    }
    Visual* visual = DefaultVisual(d, screen);
    XSetWindowAttributes a;
    a.override_redirect = True;
    a.background_pixel = (0x40ul * (visual->blue_mask / 0xFF)) & visual->blue_mask;
    const Window w = XCreateWindow(d, root, 0, 0, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, w);
    XFlush(d);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    int caught = 0;
    sigwait(&term, &caught);
    XCloseDisplay(d);
    return 0;
}
