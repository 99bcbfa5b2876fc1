// The back end on weston, headless and without a seat: no layer shell, so
// one fullscreen toplevel per output; and a window of the size asked.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/display.h"
#include "platform/wayland/wayland_platform.h"
#include "support/eventually.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using sszek::platform::DisplayMode;
using sszek::platform::DisplayOptions;
using sszek::platform::PixelRect;
using sszek::test::ChildSetup;
using sszek::test::Process;

// Each test gets a weston of its own in a fresh runtime directory. SetUp starts it, waits for its
// socket and only then points this process's environment at it, so the platform that a test opens
// connects there. The tests check the monitors reported and that no input arrives. TearDown clears
// both variables and then ends weston.
class WaylandOnWeston : public ::testing::Test {
protected:
    static constexpr char kSocket[] = "wayland-sszek-platform";

    void SetUp() override {
        ASSERT_TRUE(sszek::test::haveProgram("weston")) << "needs weston (apt-get install weston)";
        ChildSetup setup;
        setup.errorFile = (runtime_.path() / "weston.log").string();
        setup.env = {"XDG_RUNTIME_DIR=" + runtime_.path().string()};
        weston_ = std::make_unique<Process>(
            std::vector<std::string>{"weston", "--backend=headless-backend.so", "--use-pixman", "--no-config",
                                     std::string("--socket=") + kSocket, "--width=800", "--height=600",
                                     "--idle-time=0"},
            setup);
        // Weston makes its socket in XDG_RUNTIME_DIR, so the file appearing there is the sign that
        // a client can find it. On a timeout the log is the only trace of the reason.
        ASSERT_TRUE(sszek::test::eventually([&] { return std::filesystem::exists(runtime_.path() / kSocket); }, 20s))
            << "weston did not start: " << sszek::test::readFile(runtime_.path() / "weston.log");
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        ::setenv("WAYLAND_DISPLAY", kSocket, 1);
    }
    void TearDown() override {
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("XDG_RUNTIME_DIR");
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so weston_ is still null
        // when the program was not found.
        if (weston_) {
            weston_->signal(SIGTERM);
            weston_->waitExit(10s);
        }
    }

    // Declared before weston_ and so destroyed after it: the directory with the socket and the log
    // outlives the process object.
    sszek::test::TempDir runtime_;
    std::unique_ptr<Process> weston_;
};

TEST_F(WaylandOnWeston, WithoutASeatAFullscreenToplevelCoversTheOutput) {
    auto p = sszek::platform::wayland::openPlatform(DisplayOptions{});
    ASSERT_EQ(p->monitors().size(), 1u);
    EXPECT_EQ(p->monitors()[0].rect, (PixelRect{0, 0, 800, 600}));
    ASSERT_TRUE(p->claimSingleInstance());
    p->show();
    const PixelRect all{0, 0, 800, 600};
    p->present({&all, 1});
    // Frames go on being drawn; nothing comes in, and nothing breaks.
    for (int i = 0; i < 10; ++i) {
        p->present({&all, 1});
        const auto e = p->waitInput(30ms);
        EXPECT_FALSE(e) << "an event from a compositor without a seat: " << static_cast<int>(e->kind);
    }
    // A wait of zero only asks: nullopt means that weston has not exited.
    EXPECT_TRUE(weston_->waitExit(0ms) == std::nullopt) << "weston went down";
}

TEST_F(WaylandOnWeston, AWindowAndADialogHaveTheSizeAsked) {
    for (DisplayMode mode : {DisplayMode::Window, DisplayMode::Dialog}) {
        DisplayOptions options;
        options.mode = mode;
        // Smaller than the 800x600 output, so a window that filled the output would fail the check
        // below.
        options.windowSize = {400, 300};
        auto p = sszek::platform::wayland::openPlatform(options);
        ASSERT_EQ(p->monitors().size(), 1u);
        EXPECT_EQ(p->monitors()[0].rect, (PixelRect{0, 0, 400, 300})) << static_cast<int>(mode);
        p->show();
        EXPECT_FALSE(p->waitInput(50ms));
    }
}

}  // namespace
