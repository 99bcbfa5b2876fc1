// The SDL back end as the program opens it: from its module in the build's
// library folder, with the program's own end-signal state. X sessions draw
// through another back end, so this keeps SDL's tested on a real server.
#include "platform/end_signals.h"
#include "platform/sdl_module.h"

#include "end_signal_child.h"
#include "x11_fixture.h"

namespace {

using namespace sszek::platform;
using namespace std::chrono_literals;
using sszek::test::run;
using sszek::test::sendEndSignalToWait;
using sszek::test::WaitEnd;
using sszek::test::XServerTest;

class SdlModuleOnX : public XServerTest {
protected:
    std::unique_ptr<Platform> openFullScreen() { return SdlModule::load()->openPlatform(DisplayOptions{}); }

    static std::optional<InputEvent> next(Platform& p, InputKind kind) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end)
            if (auto e = p.waitInput(500ms); e && e->kind == kind) return e;
        return std::nullopt;
    }
};

TEST_F(SdlModuleOnX, IsLoadedOnceWhileInUse) {
    auto first = SdlModule::load();
    auto platform = first->openPlatform(DisplayOptions{});
    EXPECT_EQ(SdlModule::load(), first);
}

TEST_F(SdlModuleOnX, FullScreenShowsWhatIsPresentedAndTakesKeys) {
    auto platform = openFullScreen();
    ASSERT_EQ(platform->screen().size, (PixelSize{640, 480}));
    const FrameBuffer fb = platform->frameBuffer();
    ASSERT_EQ(fb.width, 640);
    ASSERT_EQ(fb.height, 480);
    for (int y = 0; y < fb.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(fb.pixels + static_cast<std::ptrdiff_t>(y) * fb.stride);
        for (int x = 0; x < fb.width; ++x) row[x] = x >= 300 && x < 340 && y >= 200 && y < 220 ? 0xFF8000 : 0x000040;
    }
    const PixelRect all{0, 0, fb.width, fb.height};
    platform->present(std::span<const PixelRect>(&all, 1));
    platform->show();

    auto shot = server().screenshot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->uniform(0, 0, 300, 480, 0x000040));
    EXPECT_TRUE(shot->uniform(300, 200, 40, 20, 0xFF8000));
    EXPECT_EQ(shot->pixel(340, 219), 0x000040u);
    EXPECT_EQ(shot->pixel(339, 220), 0x000040u);

    // The surface has the keyboard without a click.
    ASSERT_EQ(run({"xdotool", "key", "a"}), 0);
    EXPECT_TRUE(next(*platform, InputKind::KeyDown)) << "no KeyDown through the module";
}

TEST_F(SdlModuleOnX, AnEndSignalCaughtByTheProgramWakesTheModulesWait) {
    // The program installs the handlers; the module's wait must see the same
    // pipe and flag, or a host's SIGTERM would never end the show.
    EXPECT_EQ(sendEndSignalToWait([this] { return openFullScreen(); }, SIGTERM), WaitEnd::Close);
}

}  // namespace
