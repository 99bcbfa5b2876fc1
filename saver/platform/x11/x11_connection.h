// The one connection to the X server, and the atoms the window needs, asked
// for in a single round trip.
#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace sszek::platform::x11 {

struct Atoms {
    unsigned long wmProtocols = 0;
    unsigned long wmDeleteWindow = 0;
    unsigned long netWmName = 0;
    unsigned long netWmIcon = 0;
    unsigned long netWmPid = 0;
    unsigned long utf8String = 0;
    unsigned long netWmWindowType = 0;
    unsigned long netWmWindowTypeDialog = 0;
};

class Connection {
public:
    // The display named `name`, or $DISPLAY's when empty. Throws
    // PlatformError in one line when it cannot be opened.
    explicit Connection(const std::string& name);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return display_; }
    const Atoms& atoms() const { return atoms_; }

private:
    Display* display_;
    Atoms atoms_;
};

}  // namespace sszek::platform::x11
