// The X back end on screens of every true-colour depth: the window's colour
// the moment it maps, and a host's small preview scaled into its window.
#include "platform/display.h"

#include "x11_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using namespace sszek::platform;
using sszek::test::XDisplayPtr;
using sszek::test::Xvfb;

// A rectangle of the root window as 0x00RRGGBB, whatever the screen's depth.
struct Pixels {
    int width = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

Pixels readRoot(Display* d, int x, int y, int w, int h) {
    Pixels out{w, {}};
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (!image) return out;
    const Visual* v = DefaultVisual(d, DefaultScreen(d));
    auto level = [](unsigned long p, unsigned long mask) {
        const int shift = __builtin_ctzl(mask);
        const unsigned long max = mask >> shift;
        return static_cast<std::uint32_t>((((p & mask) >> shift) * 255 + max / 2) / max);
    };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const unsigned long p = XGetPixel(image, i, j);
            out.rgb.push_back(level(p, v->red_mask) << 16 | level(p, v->green_mask) << 8 | level(p, v->blue_mask));
        }
    XDestroyImage(image);
    return out;
}

// Whether two colours agree within what the screen's depth can tell apart.
bool near(std::uint32_t a, std::uint32_t b, int depth) {
    const int slack = depth == 16 ? 8 : depth == 30 ? 1 : 0;
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > slack) return false;
    return true;
}

// Every pixel of a column range of `pixels` near `colour`; the first that is
// not, for the message.
std::optional<std::pair<int, int>> firstOther(const Pixels& pixels, int x0, int x1, int height, std::uint32_t colour,
                                              int depth) {
    for (int y = 0; y < height; ++y)
        for (int x = x0; x < x1; ++x)
            if (!near(pixels.at(x, y), colour, depth)) return std::make_pair(x, y);
    return std::nullopt;
}

class EveryDepth : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        server_ = std::make_unique<Xvfb>("640x480x" + std::to_string(GetParam()));
        ASSERT_TRUE(server_->running()) << server_->problem();
        display_.reset(XOpenDisplay(server_->display().c_str()));
        ASSERT_TRUE(display_);
    }
    Display* dpy() const { return display_.get(); }
    int depth() const { return GetParam(); }

    std::unique_ptr<Xvfb> server_;
    XDisplayPtr display_;
};

TEST_P(EveryDepth, TheWindowShowsItsBackgroundTheMomentItMaps) {
    for (DisplayMode mode : {DisplayMode::FullScreen, DisplayMode::Window}) {
        DisplayOptions options;
        options.mode = mode;
        options.windowSize = {200, 100};
        auto platform = openDisplay(options);
        platform->setBackground(0x3060C0);
        // Nothing composed, nothing presented: the server paints it.
        platform->show();
        XSync(dpy(), False);
        const bool full = mode == DisplayMode::FullScreen;
        const int x = full ? 0 : 220, y = full ? 0 : 190, w = full ? 640 : 200, h = full ? 480 : 100;
        const Pixels shot = readRoot(dpy(), x, y, w, h);
        ASSERT_EQ(shot.rgb.size(), static_cast<std::size_t>(w) * h);
        const auto other = firstOther(shot, 0, w, h, 0x3060C0, depth());
        EXPECT_FALSE(other) << (full ? "full screen" : "window") << ": 0x" << std::hex
                            << shot.at(other->first, other->second) << std::dec << " at " << other->first << ","
                            << other->second;
    }
}

TEST_P(EveryDepth, APreviewIsScaledIntoTheHostsWindowWithItsShapeKept) {
    // A window wider than the 4:3 show: bars left and right.
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = WhitePixel(dpy(), DefaultScreen(dpy()));
    const Window host = XCreateWindow(dpy(), DefaultRootWindow(dpy()), 0, 0, 320, 100, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapWindow(dpy(), host);
    XSync(dpy(), False);
    DisplayOptions options;
    options.mode = DisplayMode::Host;
    options.hostWindow = host;
    options.hostLogicalSize = [](PixelSize) -> std::optional<PixelSize> { return PixelSize{640, 480}; };
    auto platform = openDisplay(options);
    ASSERT_EQ(platform->screen().size, (PixelSize{640, 480}));
    const FrameBuffer fb = platform->frameBuffer();
    for (int y = 0; y < fb.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(fb.pixels + static_cast<std::ptrdiff_t>(y) * fb.stride);
        for (int x = 0; x < fb.width; ++x) row[x] = x < 320 ? 0xFF0000 : 0x0000FF;
    }
    platform->show();
    const PixelRect all{0, 0, 640, 480};
    platform->present(std::span<const PixelRect>(&all, 1));
    XSync(dpy(), False);
    // 640x480 in 320x100: 133x100 in the middle, from x = 93.
    const Pixels shot = readRoot(dpy(), 0, 0, 320, 100);
    ASSERT_EQ(shot.rgb.size(), 320u * 100);
    struct Band {
        const char* what;
        int x0, x1;
        std::uint32_t colour;
    } bands[] = {
        {"the left bar", 0, 93, 0x000000},
        {"the red half", 94, 158, 0xFF0000},
        {"the blue half", 161, 225, 0x0000FF},
        {"the right bar", 226, 320, 0x000000},
    };
    for (const Band& b : bands) {
        const auto other = firstOther(shot, b.x0, b.x1, 100, b.colour, depth());
        EXPECT_FALSE(other) << b.what << ": 0x" << std::hex << shot.at(other->first, other->second) << std::dec
                            << " at " << other->first << "," << other->second;
    }
    // Filtered, not picked: the seam is a blend of the two.
    const std::uint32_t seam = shot.at(159, 50) == 0xFF0000 ? shot.at(160, 50) : shot.at(159, 50);
    EXPECT_TRUE((seam >> 16 & 0xFF) > 0 && (seam & 0xFF) > 0) << std::hex << seam;
    platform.reset();
    XDestroyWindow(dpy(), host);
    XSync(dpy(), False);
}

// What this process writes to its standard error while it lives (Xlib's
// complaints go there, straight to the descriptor).
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        if (file_) ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() {
        restore();
        if (file_) std::fclose(file_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    bool ok() const { return file_ && saved_ >= 0; }
    std::string text() {
        restore();
        std::string all;
        std::rewind(file_);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) all.append(buffer, n);
        return all;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

// A display that cannot share our memory (a remote one) gets the pixels over
// the connection; the server here simply has no MIT-SHM. The extension is
// asked for before it is used, so that Xlib has nothing to complain about.
TEST(WithoutSharedMemory, FramesGoOverTheConnection) {
    Xvfb server("640x480x24", {"-extension", "MIT-SHM"});
    ASSERT_TRUE(server.running()) << server.problem();
    XDisplayPtr d(XOpenDisplay(server.display().c_str()));
    ASSERT_TRUE(d);
    int opcode = 0, event = 0, error = 0;
    ASSERT_FALSE(XQueryExtension(d.get(), "MIT-SHM", &opcode, &event, &error)) << "the server still offers MIT-SHM";
    StderrCapture said;
    ASSERT_TRUE(said.ok());
    auto platform = openDisplay(DisplayOptions{});
    // The desktop is read through the same shared images as the frame.
    const std::optional<Image> desktop = platform->readDesktop();
    FrameBuffer fb = platform->frameBuffer();
    for (int y = 0; y < fb.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(fb.pixels + static_cast<std::ptrdiff_t>(y) * fb.stride);
        for (int x = 0; x < fb.width; ++x) row[x] = (x / 8 % 2) ? 0x20A040 : 0xC02060;  // stripes: no fill
    }
    platform->show();
    const PixelRect all{0, 0, fb.width, fb.height};
    platform->present(std::span<const PixelRect>(&all, 1));
    XSync(d.get(), False);
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->width, 640);
    const Pixels shot = readRoot(d.get(), 0, 0, 640, 480);
    ASSERT_EQ(shot.rgb.size(), 640u * 480);
    EXPECT_EQ(shot.at(0, 0), 0xC02060u);
    EXPECT_EQ(shot.at(8, 0), 0x20A040u);
    EXPECT_EQ(shot.at(639, 479), 0x20A040u);
    EXPECT_EQ(shot.at(624, 479), 0xC02060u);
    platform.reset();
    EXPECT_EQ(said.text(), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryDepth, ::testing::Values(16, 24, 30),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Depth" + std::to_string(info.param);
                         });

}  // namespace
