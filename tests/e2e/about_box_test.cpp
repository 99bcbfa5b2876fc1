// `sszek /c` as the user meets it on a private Xvfb: a dialog window the
// window manager knows as one, what it shows, the input that closes it and
// the input that does not; the same box on a session with only Wayland;
// and where it cannot be shown, the text.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/eventually.h"
#include "support/headless_sway.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using sszek::test::ChildSetup;
using sszek::test::eventually;
using sszek::test::HeadlessSway;
using sszek::test::Process;
using sszek::test::readFile;
using sszek::test::Screenshot;
using sszek::test::SwaySession;
using sszek::test::TempDir;
using sszek::test::Xvfb;
namespace fs = std::filesystem;

const std::string kSszek = SSZEK_BIN_DIR "/sszek";
constexpr int kScreenWidth = 640, kScreenHeight = 480;

struct XCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayHandle = std::unique_ptr<Display, XCloser>;
struct XFreer {
    void operator()(void* p) const { XFree(p); }
};

// A window property of 32-bit items, as unsigned longs.
std::vector<unsigned long> longs(Display* d, Window w, const char* name, Atom type) {
    std::vector<unsigned long> values;
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, type, &actual, &format, &items, &after,
                           &data) == Success &&
        data) {
        const auto* v = reinterpret_cast<const unsigned long*>(data);
        values.assign(v, v + items);
        XFree(data);
    }
    return values;
}

std::string utf8Name(Display* d, Window w) {
    std::string name;
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 256, False,
                           XInternAtom(d, "UTF8_STRING", False), &actual, &format, &items, &after, &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    return name;
}

// The box's window as the window manager would find it.
struct DialogWindow {
    Window id = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// The mapped top-level window titled as the box, if there is one.
std::optional<DialogWindow> findDialog(const Xvfb& server) {
    DisplayHandle d(XOpenDisplay(server.display().c_str()));
    if (!d) return std::nullopt;
    Window root = DefaultRootWindow(d.get()), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d.get(), root, &root, &parent, &children, &count)) return std::nullopt;
    std::unique_ptr<Window, XFreer> owned(children);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d.get(), children[i], &a) || a.map_state != IsViewable) continue;
        if (utf8Name(d.get(), children[i]) != "SCRNSAVE:ZEK") continue;
        return DialogWindow{children[i], a.x, a.y, a.width, a.height};
    }
    return std::nullopt;
}

// The part of the screen the window covers.
Screenshot crop(const Screenshot& shot, const DialogWindow& w) {
    Screenshot part{w.width, w.height, std::vector<std::uint32_t>(static_cast<size_t>(w.width) * w.height)};
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x)
            part.pixels[static_cast<size_t>(y) * w.width + x] = shot.pixel(w.x + x, w.y + y);
    return part;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    int count = 0;
    bool empty() const { return count == 0; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Where the pixels that pass `test` lie, within the given rows and columns.
Box whereLie(const Screenshot& s, const std::function<bool(std::uint32_t)>& test, int x0 = 0, int y0 = 0, int x1 = -1,
             int y1 = -1) {
    if (x1 < 0) x1 = s.width;
    if (y1 < 0) y1 = s.height;
    Box b;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (test(s.pixel(x, y))) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
                ++b.count;
            }
    return b;
}

bool isBlue(std::uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return b >= 180 && r <= 100 && b > g + 40;
}
bool isDark(std::uint32_t p) { return (p >> 16 & 0xFF) < 80 && (p >> 8 & 0xFF) < 80 && (p & 0xFF) < 80; }
bool isFocusFrame(std::uint32_t p) { return p == 0x0078D7u; }

// The window manager's close: WM_DELETE_WINDOW, as its close button sends it.
bool askToClose(const Xvfb& server, Window w) {
    DisplayHandle d(XOpenDisplay(server.display().c_str()));
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d.get(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d.get(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d.get(), w, False, NoEventMask, &e) != 0;
    XSync(d.get(), False);
    return sent;
}

int xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return sszek::test::run(argv);
}

// sszek /c with its output and errors in files of its own.
struct AboutRun {
    TempDir dir;
    std::unique_ptr<Process> process;
    explicit AboutRun(std::vector<std::string> env = {}) {
        env.push_back("LD_LIBRARY_PATH=" SSZEK_LIB_DIR);
        ChildSetup setup;
        setup.outputFile = (dir.path() / "stdout").string();
        setup.errorFile = (dir.path() / "stderr").string();
        setup.env = std::move(env);
        process = std::make_unique<Process>(std::vector<std::string>{kSszek, "/c"}, setup);
    }
    std::string output() const { return readFile(dir.path() / "stdout"); }
    std::string errors() const { return readFile(dir.path() / "stderr"); }
};

class AboutBoxOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sszek::test::haveProgram("xdotool") && sszek::test::haveProgram("import"))
            << "needs xdotool and ImageMagick (apt-get install xdotool imagemagick)";
        server_ = std::make_unique<Xvfb>("640x480x24");
        ASSERT_TRUE(server_->running()) << server_->problem();
        ::setenv("LD_LIBRARY_PATH", SSZEK_LIB_DIR, 1);
    }
    void TearDown() override { server_.reset(); }

    const Xvfb& server() const { return *server_; }

    // Starts the box and waits until it shows, drawn.
    DialogWindow waitForBox(AboutRun& run) {
        std::optional<DialogWindow> w;
        const bool shown = eventually(
            [&] {
                w = findDialog(server());
                if (!w) return false;
                // Drawn: its OK button's frame is on the screen.
                auto shot = server().screenshot();
                return shot && !whereLie(crop(*shot, *w), isFocusFrame).empty();
            },
            10s);
        EXPECT_TRUE(shown) << "no About box; stderr: " << run.errors();
        return w.value_or(DialogWindow{});
    }

private:
    std::unique_ptr<Xvfb> server_;
};

TEST_F(AboutBoxOnXvfb, ItIsADialogOfOneSizeCentredOnTheScreen) {
    AboutRun run;
    const DialogWindow w = waitForBox(run);
    ASSERT_NE(w.id, 0u);
    DisplayHandle d(XOpenDisplay(server().display().c_str()));
    ASSERT_TRUE(d);
    const Atom dialogType = XInternAtom(d.get(), "_NET_WM_WINDOW_TYPE_DIALOG", False);
    EXPECT_EQ(longs(d.get(), w.id, "_NET_WM_WINDOW_TYPE", XA_ATOM), std::vector<unsigned long>{dialogType});
    Window owner = 0;
    ASSERT_TRUE(XGetTransientForHint(d.get(), w.id, &owner));
    EXPECT_EQ(owner, DefaultRootWindow(d.get()));
    // Its size fixed: the least and the most it may have are its own.
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(d.get(), w.id, &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    ASSERT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.min_width, w.width);
    EXPECT_EQ(hints.max_width, w.width);
    EXPECT_EQ(hints.min_height, w.height);
    EXPECT_EQ(hints.max_height, w.height);
    // The window manager's close reaches it, and it is managed (no override).
    const Atom deleteWindow = XInternAtom(d.get(), "WM_DELETE_WINDOW", False);
    const auto protocols = longs(d.get(), w.id, "WM_PROTOCOLS", XA_ATOM);
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), deleteWindow), protocols.end());
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(d.get(), w.id, &a));
    EXPECT_FALSE(a.override_redirect);
    XClassHint klass{};
    ASSERT_TRUE(XGetClassHint(d.get(), w.id, &klass));
    EXPECT_STREQ(klass.res_name, "sszek");
    EXPECT_STREQ(klass.res_class, "Sszek");
    XFree(klass.res_name);
    XFree(klass.res_class);
    // A small box in the middle of the screen.
    EXPECT_LT(w.width, kScreenWidth);
    EXPECT_LT(w.height, kScreenHeight / 2);
    EXPECT_GT(w.width, 200);
    EXPECT_LE(std::abs(w.x - (kScreenWidth - w.width) / 2), 1);
    EXPECT_LE(std::abs(w.y - (kScreenHeight - w.height) / 2), 1);
    // Nothing is grabbed: another client may take the keyboard and the pointer.
    Window root = DefaultRootWindow(d.get());
    EXPECT_EQ(XGrabKeyboard(d.get(), root, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    EXPECT_EQ(XGrabPointer(d.get(), root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XUngrabKeyboard(d.get(), CurrentTime);
    XUngrabPointer(d.get(), CurrentTime);
    XSync(d.get(), False);
}

TEST_F(AboutBoxOnXvfb, ItShowsTheIconTheTextAndTheButtonWhereAMessageBoxHasThem) {
    AboutRun run;
    const DialogWindow w = waitForBox(run);
    ASSERT_NE(w.id, 0u);
    auto shot = server().screenshot();
    ASSERT_TRUE(shot);
    const Screenshot box = crop(*shot, w);

    // The OK button: its focus frame whole at the bottom right.
    const Box frame = whereLie(box, isFocusFrame);
    ASSERT_FALSE(frame.empty()) << "no focused button";
    EXPECT_GT(frame.left, w.width / 2);
    EXPECT_GT(frame.width(), frame.height());
    EXPECT_EQ(whereLie(box, isFocusFrame, frame.left, frame.top, frame.right + 1, frame.top + 1).count, frame.width());
    EXPECT_EQ(whereLie(box, isFocusFrame, frame.left, frame.bottom, frame.right + 1, frame.bottom + 1).count,
              frame.width());
    EXPECT_EQ(whereLie(box, isFocusFrame, frame.left, frame.top, frame.left + 1, frame.bottom + 1).count,
              frame.height());
    EXPECT_EQ(whereLie(box, isFocusFrame, frame.right, frame.top, frame.right + 1, frame.bottom + 1).count,
              frame.height());
    // Its label, dark, inside.
    EXPECT_GT(whereLie(box, isDark, frame.left + 2, frame.top + 2, frame.right - 1, frame.bottom - 1).count, 10);

    // The information icon above it: a blue disc near the top-left, about
    // as wide as tall, with the white letter inside it.
    const Box disc = whereLie(box, isBlue, 0, 0, w.width, frame.top);
    ASSERT_FALSE(disc.empty()) << "no blue disc";
    EXPECT_LT(disc.right, w.width / 4);
    EXPECT_LT(disc.bottom, w.height / 2);
    EXPECT_GE(disc.width(), 24);
    EXPECT_LE(disc.width(), 48);
    EXPECT_LE(std::abs(disc.width() - disc.height()), 2);
    const int cx = (disc.left + disc.right) / 2;
    EXPECT_EQ(box.pixel(cx, disc.top + disc.height() * 19 / 32), 0xFFFFFFu) << "no white letter";
    // A disc, not a square: its corners are the face behind it.
    EXPECT_FALSE(isBlue(box.pixel(disc.left, disc.top)));
    EXPECT_FALSE(isBlue(box.pixel(disc.right, disc.bottom)));
    EXPECT_GT(disc.count, disc.width() * disc.height() * 55 / 100);
    EXPECT_LT(disc.count, disc.width() * disc.height() * 80 / 100);

    // The text: dark, right of the icon and above the button, three lines of it.
    const Box text = whereLie(box, isDark, 0, 0, w.width, frame.top);
    ASSERT_FALSE(text.empty()) << "no text";
    EXPECT_GT(text.left, disc.right);
    EXPECT_GT(text.count, 300);
    EXPECT_GT(text.width(), w.width / 2);
    int rowsWithText = 0, lines = 0;
    bool inLine = false;
    for (int y = text.top; y <= text.bottom; ++y) {
        const bool dark = !whereLie(box, isDark, text.left, y, text.right + 1, y + 1).empty();
        if (dark && !inLine) ++lines;
        inLine = dark;
        rowsWithText += dark;
    }
    EXPECT_EQ(lines, 3);
    EXPECT_GT(rowsWithText, 20);
}

TEST(AboutBoxOnTwoMonitors, ItIsCentredOnTheMonitorThePointerIsOn) {
    ASSERT_TRUE(sszek::test::haveProgram("xdotool") && sszek::test::haveProgram("xrandr"))
        << "needs xdotool and xrandr (apt-get install xdotool x11-xserver-utils)";
    Xvfb server("1280x480x24");
    ASSERT_TRUE(server.running()) << server.problem();
    ::setenv("LD_LIBRARY_PATH", SSZEK_LIB_DIR, 1);
    // Two monitors side by side, as RandR reports them.
    ASSERT_EQ(sszek::test::run({"xrandr", "--setmonitor", "left", "640/170x480/130+0+0", "none"}), 0);
    ASSERT_EQ(sszek::test::run({"xrandr", "--setmonitor", "right", "640/170x480/130+640+0", "none"}), 0);
    for (const int monitorX : {640, 0}) {
        SCOPED_TRACE(monitorX);
        ASSERT_EQ(xdotool({"mousemove", std::to_string(monitorX + 100), "100"}), 0);
        AboutRun run;
        std::optional<DialogWindow> w;
        ASSERT_TRUE(eventually([&] { return (w = findDialog(server)).has_value(); }, 10s)) << run.errors();
        EXPECT_LE(std::abs(w->x - (monitorX + (640 - w->width) / 2)), 1) << w->x;
        EXPECT_LE(std::abs(w->y - (480 - w->height) / 2), 1) << w->y;
        EXPECT_EQ(xdotool({"key", "Escape"}), 0);
        EXPECT_EQ(run.process->waitExit(10s), 0) << run.errors();
    }
}

TEST_F(AboutBoxOnXvfb, AtTheDesktopsResolutionItIsLaidOutAgainAsLarge) {
    ASSERT_TRUE(sszek::test::haveProgram("xrdb")) << "needs xrdb (apt-get install x11-xserver-utils)";
    std::optional<DialogWindow> sizes[2];
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        TempDir dir;
        std::ofstream(dir.path() / "resources") << "Xft.dpi: " << dpi << "\n";
        ASSERT_EQ(sszek::test::run({"xrdb", "-nocpp", "-merge", (dir.path() / "resources").string()}), 0);
        AboutRun run;
        const DialogWindow w = waitForBox(run);
        ASSERT_NE(w.id, 0u);
        sizes[dpi == 192] = w;
        EXPECT_EQ(xdotool({"key", "Return"}), 0);
        EXPECT_EQ(run.process->waitExit(10s), 0) << run.errors();
    }
    EXPECT_NEAR(sizes[1]->width, 2 * sizes[0]->width, sizes[0]->width / 10);
    EXPECT_NEAR(sizes[1]->height, 2 * sizes[0]->height, sizes[0]->height / 10);
}

// What closes the box, each from a new start; it ends with status 0 and its
// window goes.
TEST_F(AboutBoxOnXvfb, EnterEscapeSpaceAClickOnOkAndTheWindowManagersCloseCloseIt) {
    const struct {
        const char* what;
        std::function<void(const DialogWindow&)> act;
    } cases[] = {
        {"Return",
         [](const DialogWindow&) {
             EXPECT_EQ(xdotool({"key", "Return"}), 0);
         }},
        {"keypad Enter",
         [](const DialogWindow&) {
             EXPECT_EQ(xdotool({"key", "KP_Enter"}), 0);
         }},
        {"Escape",
         [](const DialogWindow&) {
             EXPECT_EQ(xdotool({"key", "Escape"}), 0);
         }},
        {"space",
         [](const DialogWindow&) {
             EXPECT_EQ(xdotool({"key", "space"}), 0);
         }},
        {"a click on OK",
         [this](const DialogWindow& w) {
             auto shot = server().screenshot();
             ASSERT_TRUE(shot);
             const Box ok = whereLie(crop(*shot, w), isFocusFrame);
             ASSERT_FALSE(ok.empty());
             EXPECT_EQ(xdotool({"mousemove", std::to_string(w.x + (ok.left + ok.right) / 2),
                                std::to_string(w.y + (ok.top + ok.bottom) / 2), "click", "1"}),
                       0);
         }},
        {"the window manager's close", [this](const DialogWindow& w) { EXPECT_TRUE(askToClose(server(), w.id)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The pointer away from the box: the keys reach it all the same.
        ASSERT_EQ(xdotool({"mousemove", "5", "5"}), 0);
        AboutRun run;
        const DialogWindow w = waitForBox(run);
        ASSERT_NE(w.id, 0u);
        c.act(w);
        EXPECT_EQ(run.process->waitExit(10s), 0) << run.errors();
        EXPECT_FALSE(findDialog(server()).has_value());
        EXPECT_EQ(run.errors(), "");
        EXPECT_EQ(run.output(), "");
    }
}

TEST_F(AboutBoxOnXvfb, OtherKeysAndClicksBesideOkLeaveItOpen) {
    AboutRun run;
    const DialogWindow w = waitForBox(run);
    ASSERT_NE(w.id, 0u);
    EXPECT_EQ(xdotool({"key", "a", "Tab", "shift"}), 0);
    // On the icon, on the text, on the band left of the button; the wheel over OK.
    auto shot = server().screenshot();
    ASSERT_TRUE(shot);
    const Box ok = whereLie(crop(*shot, w), isFocusFrame);
    ASSERT_FALSE(ok.empty());
    for (const auto& [x, y] : {std::pair{30, 30}, std::pair{w.width / 2, 40}, std::pair{10, w.height - 10}})
        EXPECT_EQ(xdotool({"mousemove", std::to_string(w.x + x), std::to_string(w.y + y), "click", "1"}), 0);
    EXPECT_EQ(xdotool({"mousemove", std::to_string(w.x + (ok.left + ok.right) / 2),
                       std::to_string(w.y + (ok.top + ok.bottom) / 2), "click", "4", "click", "5"}),
              0);
    EXPECT_FALSE(run.process->waitExit(1s).has_value()) << "the box closed; " << run.errors();
    EXPECT_TRUE(findDialog(server()).has_value());
    // And it still answers.
    EXPECT_EQ(xdotool({"key", "Return"}), 0);
    EXPECT_EQ(run.process->waitExit(10s), 0) << run.errors();
}

// On a Wayland session the same box, in a window of the compositor's
// (sway, with only Wayland): drawn, and closed by its keys and by the
// compositor's close.
TEST(AboutBoxOnWayland, ItShowsAndItsKeysAndTheCompositorsCloseCloseIt) {
    for (const char* tool : {"sway", "grim", "wtype"})
        ASSERT_TRUE(sszek::test::haveProgram(tool)) << "needs " << tool << " (apt-get install sway grim wtype)";
    SwaySession only;
    only.xwayland = false;
    HeadlessSway sway({"1280x800"}, only);
    ASSERT_TRUE(sway.running()) << sway.problem();
    // wtype's new virtual keyboard takes a moment to become the seat's: a
    // key it presses at once is lost, and only its release arrives.
    auto key = [&](const char* name) { return sway.type({"-s", "300", "-k", name}); };
    const struct {
        const char* what;
        std::function<int()> act;
    } cases[] = {
        {"Return", [&] { return key("Return"); }},
        {"keypad Enter", [&] { return key("KP_Enter"); }},
        {"Escape", [&] { return key("Escape"); }},
        {"space", [&] { return key("space"); }},
        {"the compositor's close",
         [&] {
             return sway.command({"[app_id=sszek]", "kill"});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AboutRun run(sway.clientEnv());
        std::optional<Screenshot> shot;
        ASSERT_TRUE(eventually(
            [&] {
                shot = sway.screenshot("HEADLESS-1");
                return shot && !whereLie(*shot, isFocusFrame).empty();
            },
            10s))
            << "no About box; stderr: " << run.errors();
        // Its window titled as the program; the icon and the text drawn.
        EXPECT_NE(sway.ask({"-t", "get_tree"}).find("\"name\": \"SCRNSAVE:ZEK\""), std::string::npos);
        const Box frame = whereLie(*shot, isFocusFrame);
        // The message's white face above the button's band, below the
        // compositor's title bar.
        int faceBottom = frame.top;
        while (faceBottom > 0 && shot->pixel(frame.right, faceBottom - 1) != 0xFFFFFFu) --faceBottom;
        int faceTop = faceBottom;
        while (faceTop > 0 && shot->pixel(frame.right, faceTop - 1) == 0xFFFFFFu) --faceTop;
        const Box disc = whereLie(*shot, isBlue, 0, faceTop, frame.left, faceBottom);
        EXPECT_GE(disc.width(), 24);
        EXPECT_LE(disc.width(), 48);
        EXPECT_LT(disc.right, frame.left);
        EXPECT_GT(whereLie(*shot, isDark, disc.right + 1, faceTop, frame.right, faceBottom).count, 300);
        if (&c == &cases[0]) {
            // Keys it does not answer to leave it open.
            EXPECT_EQ(key("a"), 0);
            EXPECT_EQ(key("Tab"), 0);
            EXPECT_FALSE(run.process->waitExit(1s).has_value()) << "another key closed it; " << run.errors();
        }
        EXPECT_EQ(c.act(), 0);
        EXPECT_EQ(run.process->waitExit(10s), 0) << run.errors();
        EXPECT_EQ(run.errors(), "");
        EXPECT_EQ(run.output(), "");
    }
}

// Where the box cannot be shown, the text goes to standard output after
// one line that says why, and the status says something needs mending.
TEST(AboutBoxThatCannotShow, LeavesOneLineTheTextAndStatusOne) {
    Xvfb server;
    ASSERT_TRUE(server.running()) << server.problem();
    TempDir fonts;
    fs::create_directories(fonts.path() / "none");
    std::ofstream(fonts.path() / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (fonts.path() / "none").string() << "</dir><cachedir>"
        << (fonts.path() / "cache").string() << "</cachedir></fontconfig>\n";
    const struct {
        const char* what;
        std::vector<std::string> env;
        const char* line;
    } cases[] = {
        // A display by number that no server answers.
        {"a display that cannot be opened", {"DISPLAY=:4711", "WAYLAND_DISPLAY"}, "sszek: cannot open the X display"},
        {"no font for its text",
         {"FONTCONFIG_FILE=" + (fonts.path() / "fonts.conf").string()},
         "sszek: no installed font can draw Japanese"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AboutRun run(c.env);
        EXPECT_EQ(run.process->waitExit(10s), 1);
        const std::string errors = run.errors();
        EXPECT_EQ(errors.rfind(c.line, 0), 0u) << errors;
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "more than one line: " << errors;
        EXPECT_EQ(
            run.output(),
            "SCRNSAVE:ZEK\nZEK スクリーンセーバー（SSZEK）\n格言と時刻の寸劇を次々に映すスクリーンセーバーです。\n"
            "設定できる項目はありません。\n");
        EXPECT_FALSE(findDialog(server).has_value());
    }
}

}  // namespace
