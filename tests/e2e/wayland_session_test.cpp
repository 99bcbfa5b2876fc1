// sszek in a session that has only a Wayland display: a compositor of its
// own (weston, showing its output in a window on a private Xvfb, where the
// screenshots and the pointer come from), and sszek told WAYLAND_DISPLAY
// alone. Only the SDL module reaches such a display.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using sszek::test::ChildSetup;
using sszek::test::eventually;
using sszek::test::Process;
using sszek::test::readFile;
using sszek::test::TempDir;
using sszek::test::Xvfb;

constexpr std::uint32_t kDarkBlue = 0x000040;
constexpr char kSocket[] = "wayland-sszek-test";

class WaylandSession : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"weston", "xdotool", "xwininfo", "import"})
            if (!sszek::test::haveProgram(tool))
                GTEST_SKIP() << "needs weston, xdotool, xwininfo and ImageMagick (apt-get install weston xdotool x11-utils "
                                "imagemagick)";
        server_ = std::make_unique<Xvfb>("800x600x24");
        if (!server_->running()) GTEST_SKIP() << server_->problem();
        // The compositor's output is a 640x480 window at the top left of the
        // X screen, drawn without a graphics driver.
        ChildSetup setup;
        setup.errorFile = (runtime_.path() / "weston.log").string();
        setup.env = {"XDG_RUNTIME_DIR=" + runtime_.path().string()};
        compositor_ = std::make_unique<Process>(
            std::vector<std::string>{"weston", "--backend=x11-backend.so", "--use-pixman", "--no-config",
                                     std::string("--socket=") + kSocket, "--width=640", "--height=480",
                                     "--idle-time=0"},
            setup);
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(runtime_.path() / kSocket); }, 20s))
            << "weston did not start: " << readFile(runtime_.path() / "weston.log");
        ASSERT_TRUE(eventually(
            [] {
                return sszek::test::capture({"xwininfo", "-name", "Weston Compositor - screen0"})
                           .find("IsViewable") != std::string::npos;
            },
            20s))
            << "weston's window did not show: " << readFile(runtime_.path() / "weston.log");
        // The compositor learns where the pointer is only as it enters its window.
        ASSERT_EQ(sszek::test::run({"xdotool", "mousemove", "700", "500"}), 0);
        ASSERT_EQ(sszek::test::run({"xdotool", "mousemove", "320", "240"}), 0);
    }
    void TearDown() override {
        if (compositor_) {
            compositor_->signal(SIGTERM);
            compositor_->waitExit(10s);
        }
        compositor_.reset();
        server_.reset();
    }

    // sszek with no X display at all, only the compositor's.
    std::unique_ptr<Process> startSaver() {
        ChildSetup setup;
        setup.errorFile = (runtime_.path() / "sszek.err").string();
        setup.env = {"DISPLAY", std::string("WAYLAND_DISPLAY=") + kSocket,
                     "XDG_RUNTIME_DIR=" + runtime_.path().string(), "LD_LIBRARY_PATH=" SSZEK_LIB_DIR};
        return std::make_unique<Process>(std::vector<std::string>{SSZEK_BIN_DIR "/sszek"}, setup);
    }
    std::string saverErrors() const { return readFile(runtime_.path() / "sszek.err"); }

    // The compositor's whole output, its panel's place included.
    bool outputIs(std::uint32_t colour) const {
        auto shot = server_->screenshot();
        return shot && shot->uniform(0, 0, 640, 480, colour);
    }

private:
    TempDir runtime_;  // the session's XDG_RUNTIME_DIR, ours alone
    std::unique_ptr<Xvfb> server_;
    std::unique_ptr<Process> compositor_;
};

TEST_F(WaylandSession, TheShowCoversTheOutputRunsUnderTheRestingPointerAndAMoveEndsIt) {
    auto saver = startSaver();
    // Its surface over the whole output, before the first scene (at 5 s).
    ASSERT_TRUE(eventually([&] { return outputIs(kDarkBlue); }, 4s))
        << "the output is not covered by the dark-blue surface; sszek says: " << saverErrors();
    // The pointer resting where the window came up is the one move it records.
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(saver->waitExit(0ms)) << "the show ended by itself: " << saverErrors();
    ASSERT_EQ(sszek::test::run({"xdotool", "mousemove_relative", "3", "0"}), 0);
    EXPECT_EQ(saver->waitExit(10s), 0) << saverErrors();
}

}  // namespace
