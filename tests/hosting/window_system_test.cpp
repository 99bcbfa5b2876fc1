// sszek and the X server: the connections it opens, every way the server or a
// host can end it, one show per screen, and screens of unusual depth.
#include "hosting_support.h"

#include <gtest/gtest.h>

#include <csignal>

namespace sszek::test {
namespace {

using namespace std::chrono_literals;

// Children inherit the environment, and the dynamic loader reads this variable as a program
// starts. So it acts on the programs started after the call, not on this process, and it replaces
// whatever value was there.
void libraryPath() { ::setenv("LD_LIBRARY_PATH", SSZEK_LIB_DIR, 1); }

// The root pixel at (x, y) of the display's default screen as 0x00RRGGBB,
// whatever the screen's depth.
std::optional<std::uint32_t> rootPixel(const std::string& name, int x, int y) {
    std::unique_ptr<Display, XDisplayCloser> d(XOpenDisplay(name.c_str()));
    if (!d) return std::nullopt;
    // Reading from the root window includes the visible windows on top of it, which is how a pixel
    // here tells what a viewer sees. The point must lie on the screen: outside it the request is a
    // BadMatch error, and Xlib's default handler ends the process.
    XImage* image = XGetImage(d.get(), DefaultRootWindow(d.get()), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    const Visual* v = DefaultVisual(d.get(), DefaultScreen(d.get()));
    // Stretches one channel to 0..255 by its own largest value. The blue 0x40 is 8 in a five-bit
    // channel (mask 0x1F), and 8 * 255 / 31 gives 65, one off the 64 it started as.
    auto level = [p](unsigned long mask) {
        // A visual without channel masks has 0 here, and __builtin_ctzl is undefined for 0.
        if (mask == 0) return 0u;
        const int shift = __builtin_ctzl(mask);
        const unsigned long max = mask >> shift;
        return static_cast<unsigned>(((p & mask) >> shift) * 255 / max);
    };
    return level(v->red_mask) << 16 | level(v->green_mask) << 8 | level(v->blue_mask);
}

// Dark blue, give or take what a shallow screen rounds away.
bool darkBlueAt(const std::string& display, int x, int y) {
    const auto p = rootPixel(display, x, y);
    // A display that cannot be read counts as not blue, so a caller that polls simply tries again.
    if (!p) return false;
    const int r = (*p >> 16) & 0xFF, g = (*p >> 8) & 0xFF, b = *p & 0xFF;
    // Blue may be 56 to 72. In five bits the neighbours of 0x40 come back as 57 (7), 65 (8) and 74
    // (9), so the first two pass and the third does not.
    return r <= 8 && g <= 8 && b >= 0x38 && b <= 0x48;
}

// The centre and two opposite corners: a window that is too small or off its place leaves at least
// one of the corners in another colour. Each point is read over a new connection that is closed
// again.
bool covered(const std::string& display, int w, int h) {
    return darkBlueAt(display, w / 2, h / 2) && darkBlueAt(display, 0, 0) && darkBlueAt(display, w - 1, h - 1);
}

// The newline that ends the text adds no empty entry: "a\n" gives one line and "" gives none. An
// empty line in between does count, so a size of 1 means exactly one line was written.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A window of the test's own on the server, created and destroyed at will.
class OwnWindow {
public:
    // The server is the one DISPLAY names at this moment, so it has to be up before the window is
    // made. If it cannot be reached, id() stays 0.
    OwnWindow(int w, int h, bool inputOnly = false) : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        Display* d = display_.get();
        XSetWindowAttributes a{};
        // Keeps a window manager from placing or framing the window.
        a.override_redirect = True;
        // Green fails the dark blue check, so covered() cannot pass on this window until something
        // has been drawn over it.
        a.background_pixel = 0x00FF00;
        // An input-only window must have depth 0, no border and no background; passing the
        // background pixel for it would be a BadMatch error.
        window_ = XCreateWindow(d, DefaultRootWindow(d), 0, 0, w, h, 0, inputOnly ? 0 : CopyFromParent,
                                inputOnly ? InputOnly : InputOutput, CopyFromParent,
                                inputOnly ? CWOverrideRedirect : CWBackPixel | CWOverrideRedirect, &a);
        XMapRaised(d, window_);
        // Waits until the server has handled the requests, so the id is valid for another process
        // as soon as the constructor returns.
        XSync(d, False);
    }
    ~OwnWindow() { destroy(); }
    // May be called more than once: clearing window_ keeps the destructor from destroying the same
    // window again, which would be a BadWindow error. The sync means the window is gone on the
    // server when this returns, so a caller's time limit starts from there.
    void destroy() {
        if (display_ && window_) {
            XDestroyWindow(display_.get(), window_);
            XSync(display_.get(), False);
        }
        window_ = 0;
    }
    unsigned long id() const { return window_; }

private:
    std::unique_ptr<Display, XDisplayCloser> display_;
    Window window_ = 0;
};

// GoogleTest builds a new fixture for each test, so each has its own folder and stderr file. A
// failed ASSERT in SetUp skips the test's body.
class WindowSystem : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(haveProgram("Xvfb")) << "needs Xvfb (apt-get install xvfb)";
        libraryPath();
    }
    std::string errors() const { return readFile(dir_.path() / "stderr"); }
    std::string errorFile() const { return (dir_.path() / "stderr").string(); }

    TempDir dir_;
};

TEST_F(WindowSystem, EveryWayOfStartingOpensOneConnection) {
    Xvfb server;
    ASSERT_TRUE(server.running()) << server.problem();
    // Declared after the server and so destroyed before it: the window's connection closes while
    // there is still a server to answer.
    OwnWindow host(320, 240);
    struct Case {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"full screen", {}},
        {"a window", {"--window"}},
        {"a host's window", {"--window-id", std::to_string(host.id())}},
        {"the root window", {"--root"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{sszekPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Process saver(argv);
        ASSERT_TRUE(saver.started());
        // Its start is over once it draws; full screen and the root show it.
        std::this_thread::sleep_for(1500ms);
        // A wait of 0 ms only asks: an empty result means the process is still running.
        EXPECT_FALSE(saver.waitExit(0ms).has_value()) << c.what << ": ended early";
        // Everything goes over the one connection: window, pixels, input.
        EXPECT_EQ(server.connectionsFrom(saver.pid()), 1) << c.what;
        saver.signal(SIGTERM);
        // An empty result is not equal to 0 either, so a process that does not end within the
        // limit fails here too.
        EXPECT_EQ(saver.waitExit(5s), 0) << c.what;
    }
}

TEST_F(WindowSystem, AHostWindowThatGoesEndsTheHackAtOnce) {
    Xvfb server;
    ASSERT_TRUE(server.running()) << server.problem();
    OwnWindow host(640, 480);
    // Before the first scene nothing is drawn for five seconds, so only the
    // window's end itself can end it.
    Process hack({sszekPath(), "--window-id", std::to_string(host.id())});
    ASSERT_TRUE(eventually([&] { return covered(server.display(), 640, 480); }, 10s));
    host.destroy();
    // The limit is far below the five seconds without drawing, so an exit caused only by the next
    // drawing would come too late to pass.
    const auto status = hack.waitExit(1500ms);
    ASSERT_TRUE(status.has_value()) << "still running after its window went";
    EXPECT_EQ(*status, 0);
}

TEST_F(WindowSystem, SigtermRightAfterTheStartEndsItCleanly) {
    Xvfb server;
    ASSERT_TRUE(server.running()) << server.problem();
    OwnWindow host(320, 240);
    // The signal comes the moment sszek first reaches the server, long before
    // it has a window: it must end cleanly all the same.
    for (int run = 0; run < 5; ++run) {
        Process hack({sszekPath(), "--window-id", std::to_string(host.id())});
        ASSERT_TRUE(hack.started());
        const auto end = std::chrono::steady_clock::now() + 10s;
        // Stops at the first connection, at an early exit or after 10 s. The exit test asks
        // whether there is a status, not what it is, so an exit with 0 stops the loop as well.
        while (server.connectionsFrom(hack.pid()) == 0 && !hack.waitExit(0ms) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(200us);
        hack.signal(SIGTERM);
        EXPECT_EQ(hack.waitExit(5s), 0) << "run " << run;
    }
}

TEST_F(WindowSystem, AnInputOnlyWindowIsRefusedInOneLine) {
    Xvfb server;
    ASSERT_TRUE(server.running()) << server.problem();
    OwnWindow host(320, 240, true);
    Process hack({sszekPath(), "--window-id", std::to_string(host.id())}, false, errorFile());
    EXPECT_EQ(hack.waitExit(10s), 1);
    const auto said = lines(errors());
    ASSERT_EQ(said.size(), 1u) << errors();
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(said[0].rfind("sszek: ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("input-only"), std::string::npos) << said[0];
}

TEST_F(WindowSystem, AServerThatGoesAwayEndsItWithOneLineOfItsOwn) {
    for (const char* mode : {"full screen", "host"}) {
        // Each round kills its server, so each needs a new one.
        Xvfb server;
        ASSERT_TRUE(server.running()) << server.problem();
        std::vector<std::string> argv{sszekPath()};
        // The round labelled "host" draws on the root window through --root; no window id is
        // involved.
        if (std::string(mode) == "host") argv.push_back("--root");
        Process saver(argv, false, errorFile());
        ASSERT_TRUE(eventually([&] { return covered(server.display(), 640, 480); }, 10s)) << mode;
        server.kill();
        const auto status = saver.waitExit(2s);
        ASSERT_TRUE(status.has_value()) << mode << ": still running without its server";
        EXPECT_EQ(*status, 1) << mode;
        const auto said = lines(errors());
        // Both rounds write to the same path, so the second can find one line only if the file no
        // longer holds the first round's.
        ASSERT_EQ(said.size(), 1u) << mode << ": " << errors();
        EXPECT_EQ(said[0].rfind("sszek: lost the connection to the X display " + server.display(), 0), 0u) << said[0];
    }
}

// The About box's window, found by its title among the root's children.
bool aboutBoxShows(const std::string& display) {
    // The box may go between listing the windows and asking about one; Xlib's
    // own handler would end the whole test for that.
    struct QuietErrors {
        // The handler is shared by the whole process, so the destructor puts the old one back on
        // every return. It is declared before the connection and thus outlives it, which covers
        // errors that arrive while the display is being closed.
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        ~QuietErrors() { XSetErrorHandler(previous); }
    } quiet;
    std::unique_ptr<Display, XDisplayCloser> d(XOpenDisplay(display.c_str()));
    if (!d) return false;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    // Lists direct children only; a box that a window manager had put inside a frame would not be
    // found.
    if (!XQueryTree(d.get(), DefaultRootWindow(d.get()), &root, &parent, &children, &count)) return false;
    // The box is named in UTF-8 (_NET_WM_NAME).
    const Atom netName = XInternAtom(d.get(), "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d.get(), "UTF8_STRING", False);
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* name = nullptr;
        // The length is counted in 32-bit units, so up to 256 bytes of the title are read. A
        // window without the property leaves name null and is passed over.
        if (XGetWindowProperty(d.get(), children[i], netName, 0, 64, False, utf8, &type, &format, &n, &after, &name) ==
                Success &&
            name) {
            XWindowAttributes a;
            // The title alone is not enough: a window that exists but is unmapped does not count
            // as showing.
            found = std::string(reinterpret_cast<char*>(name), n) == "SCRNSAVE:ZEK" &&
                    XGetWindowAttributes(d.get(), children[i], &a) && a.map_state == IsViewable;
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

TEST_F(WindowSystem, TheAboutBoxGoesWhenTheProgramIsEnded) {
    Xvfb server;
    ASSERT_TRUE(server.running()) << server.problem();
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        Process about({sszekPath(), "/c"});
        ASSERT_TRUE(eventually([&] { return aboutBoxShows(server.display()); }, 10s)) << "no About box";
        about.signal(sig);
        EXPECT_EQ(about.waitExit(2s), 0) << "signal " << sig;
        // The old box has to be gone before the next round, or that round's wait for a box would
        // be met by this one.
        EXPECT_TRUE(eventually([&] { return !aboutBoxShows(server.display()); }, 2s))
            << "the About box outlived sszek after signal " << sig;
    }
}

TEST_F(WindowSystem, TwentyCopiesAtOnceLeaveOneAndAKilledOneLeavesNoClaim) {
    Xvfb server;
    ASSERT_TRUE(server.running()) << server.problem();
    std::vector<std::unique_ptr<Process>> copies;
    for (int i = 0; i < 20; ++i) copies.push_back(std::make_unique<Process>(std::vector<std::string>{sszekPath()}));
    // Asks every copy again on each call, so it relies on waitExit still reporting the status of a
    // process that ended earlier.
    auto running = [&] {
        int n = 0;
        for (auto& c : copies)
            if (!c->waitExit(0ms)) ++n;
        return n;
    };
    EXPECT_TRUE(eventually([&] { return running() == 1; }, 20s)) << running() << " copies run";
    std::this_thread::sleep_for(500ms);
    // The wait above would also pass on a count falling from 2 through 1 to 0; asking again after
    // half a second shows that one copy really stays.
    ASSERT_EQ(running(), 1);
    Process* survivor = nullptr;
    for (auto& c : copies) {
        if (!c->waitExit(0ms))
            survivor = c.get();
        else
            EXPECT_EQ(c->waitExit(0ms), 0) << "a second copy must end silently";
    }
    ASSERT_TRUE(survivor);
    EXPECT_TRUE(eventually([&] { return covered(server.display(), 640, 480); }, 10s));

    // SIGKILL cannot be caught, so the copy gets no chance to give up its claim; the claim has to
    // lapse with the process.
    survivor->signal(SIGKILL);
    survivor->waitExit(5s);
    Process next({sszekPath()});
    // Here running out the full 2 s is the success: a copy that finds the screen taken ends by
    // itself with status 0, as the others did above.
    EXPECT_FALSE(next.waitExit(2s).has_value()) << "the killed copy still held the screen";
    next.signal(SIGTERM);
    EXPECT_EQ(next.waitExit(5s), 0);
}

TEST_F(WindowSystem, EachScreenGetsItsOwnShow) {
    // The two screens differ in size, so a show on screen 1 made to screen 0's 640x480 would miss
    // the corner at (799, 599).
    Xvfb server("640x480x24", {"-screen", "1", "800x600x24"});
    ASSERT_TRUE(server.running()) << server.problem();
    // The suffix picks the default screen of a connection, both for the pixel reads here and for
    // the programs that inherit it through DISPLAY.
    const std::string screen0 = server.display() + ".0", screen1 = server.display() + ".1";
    ::setenv("DISPLAY", screen1.c_str(), 1);
    Process second({sszekPath()});
    EXPECT_TRUE(eventually([&] { return covered(screen1, 800, 600); }, 10s)) << "screen 1 is not covered";
    EXPECT_FALSE(darkBlueAt(screen0, 320, 240)) << "screen 0 was covered instead";

    ::setenv("DISPLAY", screen0.c_str(), 1);
    Process first({sszekPath()});
    EXPECT_TRUE(eventually([&] { return covered(screen0, 640, 480); }, 10s)) << "screen 0 was refused";
    // DISPLAY still names screen 0, which the first copy holds by now.
    Process again({sszekPath()});
    EXPECT_EQ(again.waitExit(10s), 0) << "a second copy on screen 0 ran";
    ::setenv("DISPLAY", server.display().c_str(), 1);

    for (Process* p : {&first, &second}) {
        EXPECT_FALSE(p->waitExit(0ms).has_value());
        p->signal(SIGTERM);
        EXPECT_EQ(p->waitExit(5s), 0);
    }
}

TEST_F(WindowSystem, ScreensOfEveryTrueColourDepthAreDrawnOn) {
    // Between them these have channels of five or six, eight and ten bits, which rootPixel brings
    // to one scale before the colours are compared.
    for (const char* depth : {"16", "24", "30"}) {
        Xvfb server(std::string("640x480x") + depth);
        ASSERT_TRUE(server.running()) << server.problem();
        Process saver({sszekPath()}, false, errorFile());
        EXPECT_TRUE(eventually([&] { return covered(server.display(), 640, 480); }, 10s))
            << depth << "-bit screen not covered: " << errors();
        saver.signal(SIGTERM);
        EXPECT_EQ(saver.waitExit(5s), 0) << depth << "-bit: " << errors();
    }
}

TEST_F(WindowSystem, AnIndexedColourScreenIsRefusedInOneLine) {
    // Pixels of such a screen are indexes into a colour table, not channel values, so the test
    // goes by the exit status and the message and reads no colours.
    Xvfb server("640x480x8");
    ASSERT_TRUE(server.running()) << server.problem();
    Process saver({sszekPath()}, false, errorFile());
    EXPECT_EQ(saver.waitExit(10s), 1);
    const auto said = lines(errors());
    ASSERT_EQ(said.size(), 1u) << errors();
    EXPECT_EQ(said[0].rfind("sszek: ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("colour"), std::string::npos) << said[0];
}

}  // namespace
}  // namespace sszek::test
