#include "platform/x11/x11_errors.h"

#include "printable.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace sszek::platform::x11 {
namespace {

int trapDepth = 0;
int trapError = 0;
// The first request the outermost trap covers, and the handler it replaced:
// errors of earlier requests are not the trap's, and go where they went.
unsigned long trapFirstRequest = 0;
XErrorHandler beforeTraps = nullptr;

struct WatchedWindow {
    unsigned long id = 0;
    bool gone = false;
    XErrorHandler previous = nullptr;
};
WatchedWindow watched;

struct Tie {
    unsigned long window;
    unsigned long resource;
};
std::vector<Tie> tied;

std::vector<LateErrors*> lateErrors;
XErrorHandler beforeLateErrors = nullptr;

// Whether `error` belongs to requests whose errors are kept for later.
bool keptForLater(const XErrorEvent& error) {
    bool kept = false;
    for (LateErrors* late : lateErrors)
        if (late->covers(error.serial)) {
            late->note(error.error_code);
            kept = true;
        }
    return kept;
}

int onLateError(Display* display, XErrorEvent* error) {
    if (keptForLater(*error)) return 0;
    return beforeLateErrors ? beforeLateErrors(display, error) : 0;
}

// Whether `error` is one the watched window's end explains, noting the end.
bool explainedByWindowsEnd(const XErrorEvent& error) {
    if (watched.id == 0) return false;
    const int code = error.error_code;
    if (error.resourceid == watched.id && (code == BadWindow || code == BadDrawable)) {
        watched.gone = true;
        return true;
    }
    // The server reports the window's own error first, for the request that
    // should have made the resource.
    const bool aboutResource = code == BadGC || code == BadDrawable || code == BadPixmap;
    return aboutResource && watched.gone && std::any_of(tied.begin(), tied.end(), [&](const Tie& t) {
               return t.window == watched.id && t.resource == error.resourceid;
           });
}

int recordError(Display* display, XErrorEvent* error) {
    if (error->serial < trapFirstRequest) {
        if (keptForLater(*error)) return 0;
        return beforeTraps ? beforeTraps(display, error) : 0;
    }
    // Errors kept for later around the trap hear of it as well.
    keptForLater(*error);
    explainedByWindowsEnd(*error);
    if (trapError == 0) trapError = error->error_code;
    return 0;
}

// A round trip only where a request made so far may still bring an error:
// most trapped calls wait for a reply, which already says how they went.
void awaitAnswers(Display* display) {
    if (LastKnownRequestProcessed(display) + 1 < NextRequest(display)) XSync(display, False);
}

int onForeignWindowError(Display* display, XErrorEvent* error) {
    if (keptForLater(*error)) return 0;
    if (explainedByWindowsEnd(*error)) return 0;
    return watched.previous ? watched.previous(display, error) : 0;
}

// Built once, while memory can still be had; written with one write(2).
char lossLine[512] = "sszek: lost the connection to the X display; start sszek again once the display is back\n";

int onConnectionLoss(Display*) {
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, lossLine, std::strlen(lossLine));
    ::_exit(1);
}

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    // Errors are told apart by their request's serial number, so no round
    // trip is needed to settle those of earlier requests first.
    previous_ = reinterpret_cast<void*>(XSetErrorHandler(&recordError));
    if (trapDepth++ == 0) {
        trapError = 0;
        trapFirstRequest = NextRequest(display_);
        beforeTraps = reinterpret_cast<XErrorHandler>(previous_);
    }
}

ErrorTrap::~ErrorTrap() {
    awaitAnswers(display_);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_));
    --trapDepth;
}

bool ErrorTrap::failed() {
    awaitAnswers(display_);
    return trapError != 0;
}

int ErrorTrap::firstError() const { return trapError; }

LateErrors::LateErrors(Display* display) : display_(display), first_(NextRequest(display)) {
    if (lateErrors.empty()) {
        const XErrorHandler current = XSetErrorHandler(&onLateError);
        if (current != &onLateError) beforeLateErrors = current;
    }
    lateErrors.push_back(this);
}

LateErrors::~LateErrors() {
    // Its errors must not come after it is gone: the handler would end the
    // program for them.
    close();
    awaitAnswers(display_);
    std::erase(lateErrors, this);
    if (!lateErrors.empty()) return;
    // Whoever set a handler after ours keeps it; ours passes everything on.
    const XErrorHandler current = XSetErrorHandler(beforeLateErrors);
    if (current != &onLateError) XSetErrorHandler(current);
}

void LateErrors::close() {
    if (!open_) return;
    last_ = NextRequest(display_) - 1;
    open_ = false;
}

bool LateErrors::covers(unsigned long serial) const { return serial >= first_ && (open_ || serial <= last_); }

void LateErrors::note(int errorCode) {
    if (error_ == 0) error_ = errorCode;
}

bool LateErrors::failed() {
    close();
    if (LastKnownRequestProcessed(display_) < last_) XSync(display_, False);
    return error_ != 0;
}

void watchForeignWindow(Display* display, unsigned long window) {
    XSync(display, False);
    watched.id = window;
    watched.gone = false;
    XErrorHandler previous = XSetErrorHandler(&onForeignWindowError);
    if (previous != &onForeignWindowError) watched.previous = previous;
}

void unwatchForeignWindow() {
    if (watched.id == 0) return;
    XSetErrorHandler(watched.previous);
    watched = WatchedWindow{};
}

bool foreignWindowGone() { return watched.gone; }

void tieToWindow(unsigned long window, unsigned long resource) { tied.push_back(Tie{window, resource}); }

void untieFromWindow(unsigned long resource) {
    std::erase_if(tied, [&](const Tie& t) { return t.resource == resource; });
}

void endOnConnectionLoss(const char* displayName) {
    const std::string line = std::string("sszek: lost the connection to the X display ") + printable(displayName) +
                             " (the X server ended or closed it); start sszek again once the display is back\n";
    if (line.size() < sizeof lossLine) std::memcpy(lossLine, line.c_str(), line.size() + 1);
    XSetIOErrorHandler(&onConnectionLoss);
}

}  // namespace sszek::platform::x11
