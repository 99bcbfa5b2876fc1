// X errors and the loss of the X connection. Xlib's default handlers print a
// dump and end the process; a window or pixmap that vanishes under us must
// only mean "not there", and a server that goes away gets our own line.
#pragma once

#include <cstdint>

typedef struct _XDisplay Display;

namespace sszek::platform::x11 {

// Catches every X error of the requests made while it lives (one thread, so
// one at a time). failed() syncs and says whether any came.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool failed();
    // The error code of the first error caught (0: none yet).
    int firstError() const;

private:
    Display* display_;
    void* previous_;
};

// Keeps the errors of the requests sent from its making until close(),
// whenever they arrive, instead of handling them: for requests whose outcome
// is looked at only later, so that nothing waits for the server meanwhile.
// Errors of other requests go where they went.
class LateErrors {
public:
    explicit LateErrors(Display* display);
    ~LateErrors();
    LateErrors(const LateErrors&) = delete;
    LateErrors& operator=(const LateErrors&) = delete;

    // The last request it covers is the last one sent so far.
    void close();
    // Whether any of its requests failed; waits for the server only while
    // one of them is still unanswered.
    bool failed();
    // The serial numbers it covers; noted() takes an error of them.
    bool covers(unsigned long serial) const;
    void note(int errorCode);

private:
    Display* display_;
    unsigned long first_;
    unsigned long last_ = 0;
    bool open_ = true;
    int error_ = 0;
};

// From now on, errors about `window` (BadWindow, BadDrawable) mark it gone
// instead of ending the process; others go to the handler that was there.
void watchForeignWindow(Display* display, unsigned long window);
void unwatchForeignWindow();
bool foreignWindowGone();

// A resource made for `window` (the GC that draws into it). Once `window`,
// watched, is gone, errors about the resource are expected as well: a GC
// asked for a window that had just vanished was never made, and requests
// that name it fail to the last, XFreeGC included. Untie it once it is
// freed and the connection synced.
void tieToWindow(unsigned long window, unsigned long resource);
void untieFromWindow(unsigned long resource);

// When the connection to the X server breaks, the process ends at once with
// one line on stderr naming `displayName`, and status 1.
void endOnConnectionLoss(const char* displayName);

}  // namespace sszek::platform::x11
