// The display's scaling: the Xft.dpi resource, and the twips per pixel the
// form runtime lays out with.
#include "platform/x11/x11_dpi.h"

#include "x11_fixture.h"

#include <cstring>
#include <optional>

namespace {

using namespace sszek::platform;
using sszek::test::XDisplayPtr;
using sszek::test::XServerTest;

class Dpi : public XServerTest {};

TEST_F(Dpi, ComesFromTheXftResource) {
    // XGetDefault reads the resources once per connection, so each case
    // looks through a fresh one.
    struct Case {
        const char* resources;
        std::optional<double> dpi;
        double twips;
    } cases[] = {
        {nullptr, std::nullopt, 15.0},
        {"Xft.dpi:\t192\n", 192.0, 7.5},
        {"Xft.antialias:\t1\nXft.dpi:\t144\n", 144.0, 10.0},
        {"Xft.dpi:\tlarge\n", std::nullopt, 15.0},
    };
    for (const auto& c : cases) {
        if (c.resources)
            XChangeProperty(dpy(), root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(c.resources),
                            static_cast<int>(std::strlen(c.resources)));
        else
            XDeleteProperty(dpy(), root(), XA_RESOURCE_MANAGER);
        XSync(dpy(), False);
        XDisplayPtr fresh(XOpenDisplay(server().display().c_str()));
        ASSERT_TRUE(fresh);
        auto dpi = x11::resourceDpi(fresh.get());
        EXPECT_EQ(dpi, c.dpi) << (c.resources ? c.resources : "(none)");
        EXPECT_DOUBLE_EQ(x11::twipsPerPixelForDpi(dpi), c.twips);
    }
    XDeleteProperty(dpy(), root(), XA_RESOURCE_MANAGER);
    XSync(dpy(), False);
}

}  // namespace
