/*
 * Paints known colours on a private X server and checks that they are read back exactly, from the
 * root window, from a pixmap that a window's property names, and from a copy kept for later. The
 * DesktopReader tests share one server and paint through the fixture's helpers, while the 16-bit
 * and the memory test each start a server of their own, as they need another screen. The choice of
 * the part under a window, cropping and scaling are plain calculations and are tested without a
 * server.
 */
#include "platform/x11/x11_desktop.h"

#include "x11_fixture.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "support/eventually.h"

namespace {

using namespace sszek::platform;
using sszek::test::XDisplayPtr;
using sszek::test::XServerTest;

// Adds nothing to the fixture but a suite name. The server lives as long as the suite, so what one
// test paints on the root is still there for the next, while each test has its own connection.
class DesktopReader : public XServerTest {};

// Colours whose every channel survives 16-bit visuals, and one that does not
// need to (24-bit only).
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kOdd = 0x123456,
                        kDarkBlue = 0x000040;

// Later fills lie over earlier ones, so the single white and green pixels in the corners would
// show an image that is shifted or cut short.
TEST_F(DesktopReader, ReadsTheRootPixelsExactly) {
    fill(root(), kDarkBlue, 0, 0, 640, 480);
    fill(root(), kRed, 10, 20, 30, 40);
    fill(root(), kOdd, 600, 400, 40, 80);
    fill(root(), kWhite, 0, 0, 1, 1);
    fill(root(), kGreen, 639, 479, 1, 1);

    auto image = x11::readRootWindow(dpy());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 640);
    ASSERT_EQ(image->height, 480);
    // The probes sit on both sides of an edge: the red rectangle covers columns 10 to 39 and rows
    // 20 to 59, so (39, 59) is its last pixel and (40, 59) and (39, 60) are already background.
    struct Probe {
        int x, y;
        std::uint32_t rgb;
    } probes[] = {{0, 0, kWhite},      {1, 0, kDarkBlue}, {10, 20, kRed},   {39, 59, kRed},     {40, 59, kDarkBlue},
                  {39, 60, kDarkBlue}, {600, 400, kOdd},  {639, 478, kOdd}, {639, 479, kGreen}, {320, 240, kDarkBlue}};
    for (const auto& p : probes) EXPECT_EQ(image->at(p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;
}

TEST_F(DesktopReader, HostScreenshotPixmapIsReadAndAbsentOneIsNot) {
    Window host = makeWindow(0, 0, 200, 100);
    // A new window does not carry the property yet, which must give no image rather than an error.
    EXPECT_FALSE(x11::readHostScreenshot(dpy(), host));

    int depth = DefaultDepth(dpy(), DefaultScreen(dpy()));
    // The pixmap has the root's depth, so the pixel values that fill() allocates from the default
    // colormap fit it.
    Pixmap shot = XCreatePixmap(dpy(), root(), 640, 480, static_cast<unsigned>(depth));
    fill(shot, kBlue, 0, 0, 640, 480);
    fill(shot, kRed, 5, 6, 7, 8);
    Atom property = XInternAtom(dpy(), "_SCREENSAVER_SCREENSHOT", False);
    // For format 32 Xlib expects an array of longs, whatever the size of a long. A Pixmap id is an
    // unsigned long, so its address can be passed as it is.
    XChangeProperty(dpy(), host, property, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&shot), 1);
    XSync(dpy(), False);

    auto image = x11::readHostScreenshot(dpy(), host);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 480);
    // The red part starts at (5, 6) and is 7 by 8, so (11, 13) is its last pixel and (12, 13) is
    // blue again.
    EXPECT_EQ(image->at(5, 6), kRed);
    EXPECT_EQ(image->at(11, 13), kRed);
    EXPECT_EQ(image->at(12, 13), kBlue);

    // A pixmap freed behind our back is an X error: no image, and we live on.
    XFreePixmap(dpy(), shot);
    XSync(dpy(), False);
    // The property still holds the id of the freed pixmap, so the read gets as far as asking for
    // it.
    EXPECT_FALSE(x11::readHostScreenshot(dpy(), host));
    XDestroyWindow(dpy(), host);
    XSync(dpy(), False);
    // Now the window's own id is invalid too. Xlib's default error handler would end the process,
    // so both calls have to catch the error and return nothing.
    EXPECT_FALSE(x11::readHostScreenshot(dpy(), host));
    EXPECT_FALSE(x11::windowRootArea(dpy(), host));
}

// A pixmap may show the whole screen or just the window, and only its size tells which. A window
// at 1920 that is 1280 wide ends at 3200: it fits a pixmap 3200 wide and is taken from 1920, but
// not one 1280 wide, which is read from its own corner. In the last case the part is larger than
// the pixmap, so the result is not clipped and whoever uses it must allow for that.
TEST(HostScreenshot, TheDesktopUnderTheWindowIsWhereTheScreenshotHasIt) {
    struct Case {
        const char* what;
        PixelSize pixmap;
        PixelRect window;
        PixelRect part;
    } cases[] = {
        {"the whole screen's, the window on the second monitor",
         {3200, 1080},
         {1920, 0, 1280, 1024},
         {1920, 0, 1280, 1024}},
        {"the window's own, the window on the second monitor", {1280, 1024}, {1920, 0, 1280, 1024}, {0, 0, 1280, 1024}},
        {"the window's own, the window on the first monitor", {1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"one screen, the window over all of it", {640, 480}, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {"the whole screen's, a monitor below another", {1920, 2104}, {0, 1080, 1280, 1024}, {0, 1080, 1280, 1024}},
        {"taken before the window grew: from its corner, what there is",
         {1280, 1024},
         {1920, 0, 1600, 1200},
         {0, 0, 1600, 1200}},
    };
    for (const Case& c : cases) EXPECT_EQ(x11::screenshotPart(c.pixmap, c.window), c.part) << c.what;
}

TEST_F(DesktopReader, WindowAreaIsInRootCoordinates) {
    // The window is a child of the root, has no border and is not moved by a window manager, so
    // the numbers it is made with are its root coordinates.
    Window w = makeWindow(30, 40, 50, 60);
    auto area = x11::windowRootArea(dpy(), w);
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, (PixelRect{30, 40, 50, 60}));
    XDestroyWindow(dpy(), w);
    XSync(dpy(), False);
}

TEST(DesktopReader16, ReadsATrueColourVisualOfSixteenBits) {
    sszek::test::Xvfb server("320x200x16");
    ASSERT_TRUE(server.running()) << server.problem();
    // Declared after the server, so the connection is closed before the server goes.
    XDisplayPtr display(XOpenDisplay(server.display().c_str()));
    ASSERT_TRUE(display);
    Display* dpy = display.get();
    Window root = DefaultRootWindow(dpy);
    // kOdd is left out, as its channels would be rounded in sixteen bits.
    std::uint32_t colours[] = {kRed, kGreen, kBlue, kWhite};
    GC gc = XCreateGC(dpy, root, 0, nullptr);
    for (int i = 0; i < 4; ++i) {
        XColor c{};
        // X colour channels have 16 bits, and a factor of 257 spreads 8 bits over the full range:
        // 255 becomes 65535.
        c.red = static_cast<unsigned short>(((colours[i] >> 16) & 0xFF) * 257);
        c.green = static_cast<unsigned short>(((colours[i] >> 8) & 0xFF) * 257);
        c.blue = static_cast<unsigned short>((colours[i] & 0xFF) * 257);
        // Fills in c.pixel, the value that stands for this colour in the 16-bit visual; the RGB
        // number itself would paint something else.
        XAllocColor(dpy, DefaultColormap(dpy, 0), &c);
        XSetForeground(dpy, gc, c.pixel);
        XFillRectangle(dpy, root, gc, i * 80, 0, 80, 200);
    }
    XFreeGC(dpy, gc);
    XSync(dpy, False);
    auto image = x11::readRootWindow(dpy);
    ASSERT_TRUE(image);
    // Each stripe is 80 pixels wide and is probed in its middle, at 40, 120, 200 and 280.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image->at(i * 80 + 40, 100), colours[i]) << i;
}

// The X server's resident memory in KiB (VmRSS), 0 when it cannot be read.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            long kib = 0;
            fields >> kib;
            return kib;
        }
    return 0;
}

TEST(KeptRootWindow, TheServerHasItsCopyBackOnceItIsRead) {
    // A copy larger than the server's allocator keeps in its heap, so that
    // freeing it gives the memory back to the system at once.
    sszek::test::Xvfb server("3840x2200x24");
    ASSERT_TRUE(server.running()) << server.problem();
    XDisplayPtr display(XOpenDisplay(server.display().c_str()));
    ASSERT_TRUE(display);
    // Taken once the connection is open, so its cost is not counted as part of the copy.
    const long before = residentKiB(server.pid());
    auto reader = x11::keepRootWindow(display.get(), PixelRect{0, 0, 3840, 2200});
    ASSERT_TRUE(reader);
    // The copy takes 3840 x 2200 x 4 bytes, or 33000 KiB. Half of that, 16500, is the threshold,
    // which leaves room for whatever else changes in the server's memory.
    constexpr long kHalfTheCopy = 3840L * 2200 * 4 / 1024 / 2;
    // The copy is sent, not waited for.
    ASSERT_TRUE(sszek::test::eventually([&] { return residentKiB(server.pid()) - before > kHalfTheCopy; },
                                        std::chrono::seconds(5)))
        << "the server holds no copy of the screen";
    const long kept = residentKiB(server.pid());
    auto image = (*reader)();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3840);
    // Nothing more is sent on the connection: the copy goes by itself.
    EXPECT_TRUE(sszek::test::eventually([&] { return residentKiB(server.pid()) < kept - kHalfTheCopy; },
                                        std::chrono::seconds(5)))
        << "the server still holds " << residentKiB(server.pid()) - before << " KiB more than before the copy";
}

TEST(ImageHelpers, CropClipsAndScaleKeepsColours) {
    Image image{4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    // Asks for 5 by 5 from column 2, row 1 of a 4 by 3 image, so only columns 2 and 3 of rows 1
    // and 2 remain.
    Image part = x11::cropImage(image, PixelRect{2, 1, 5, 5});
    EXPECT_EQ(part.width, 2);
    EXPECT_EQ(part.height, 2);
    EXPECT_EQ(part.pixels, (std::vector<std::uint32_t>{7, 8, 11, 12}));
    // Column 4 is the first one past the right edge, so nothing is left.
    EXPECT_TRUE(x11::cropImage(image, PixelRect{4, 0, 2, 2}).empty());

    // Scaling picks existing pixels and never blends: halving the width takes columns 0 and 2 of
    // the top row, and doubling repeats each pixel.
    Image half = x11::scaleImage(image, PixelSize{2, 1});
    EXPECT_EQ(half.pixels, (std::vector<std::uint32_t>{1, 3}));
    Image twice = x11::scaleImage(Image{2, 1, {5, 6}}, PixelSize{4, 2});
    EXPECT_EQ(twice.pixels, (std::vector<std::uint32_t>{5, 5, 6, 6, 5, 5, 6, 6}));
}

}  // namespace
