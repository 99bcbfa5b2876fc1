// The desktop's pixels as a wlroots compositor shows them: a headless sway
// with two outputs, each with a background picture we know, copied through
// screencopy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "screencopy_client.h"
#include "support/eventually.h"
#include "support/headless_sway.h"
#include "support/png_writer.h"

namespace {

using sszek::platform::Image;
using sszek::test::ScreencopyClient;

// A picture unlike itself turned or mirrored any way: red grows to the
// right, green downwards, blue tells the outputs apart.
Image knownPicture(int width, int height, std::uint32_t blue) {
    Image image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<std::size_t>(y) * width + x] =
                std::uint32_t(x * 255 / (width - 1)) << 16 | std::uint32_t(y * 255 / (height - 1)) << 8 | blue;
    return image;
}

// "" when the pictures are alike, else how they differ.
std::string difference(const Image& got, const Image& want) {
    if (got.width != want.width || got.height != want.height)
        return "the copy is " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", not " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < want.pixels.size(); ++i)
        if (got.pixels[i] != want.pixels[i] && differing++ == 0) first = i;
    if (differing == 0) return "";
    char what[160];
    std::snprintf(what, sizeof what, "%zu pixels differ, the first at %zu,%zu: %06x instead of %06x", differing,
                  first % want.width, first / want.width, got.pixels[first], want.pixels[first]);
    return what;
}

class ScreencopyOnSway : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sway_ = std::make_unique<sszek::test::HeadlessSway>(); }
    static void TearDownTestSuite() { sway_.reset(); }
    void SetUp() override {
        if (!sway_->running()) FAIL() << sway_->problem();
        if (sway_->waylandSocket().empty()) FAIL() << "sway made no Wayland socket";
        if (!sszek::test::haveProgram("swaybg")) FAIL() << "swaybg is not installed (apt-get install swaybg)";
    }

    // Gives `output` a background of
    // `picture`, as the output stands, and waits until a copy of it shows
    // exactly that; "" then, else what the last copy was.
    static std::string copyShows(const std::string& output, const Image& picture) {
        const auto file = sway_->runtimeDir() / (output + ".png");
        if (!sszek::test::writePng(file, picture.width, picture.height, picture.pixels))
            return "cannot write " + file.string();
        ::chmod(file.c_str(), 0644);
        if (sway_->command({"output", output, "bg", file.string(), "fill"}) != 0) return "sway refused the background";
        std::string last;
        sszek::test::eventually(
            [&] {
                ScreencopyClient client(sway_->waylandSocket());
                if (!client.shm || !client.screencopy) {
                    last = "sway offers no wl_shm or no screencopy";
                    return false;
                }
                ScreencopyClient::Output* o = client.output(output);
                if (!o) {
                    last = "sway has no output " + output;
                    return false;
                }
                const auto copy = client.copy(*o);
                last = copy ? difference(*copy, picture) : "the copy failed";
                return last.empty();
            },
            std::chrono::seconds(10));
        return last;
    }

    static std::unique_ptr<sszek::test::HeadlessSway> sway_;
};
std::unique_ptr<sszek::test::HeadlessSway> ScreencopyOnSway::sway_;

// Each output's copy is its own picture, at its size, the right way up and
// round, also where the output is turned or mirrored, in all eight ways
// (sway's "90" is the protocol's 270).
TEST_F(ScreencopyOnSway, EachOutputIsCopiedAsItShows) {
    struct Case {
        std::string output;
        std::string transform;
        int width, height;  // as the output stands
    };
    const Case cases[] = {
        {"HEADLESS-1", "normal", 1920, 1080},      {"HEADLESS-2", "normal", 1280, 1024},
        {"HEADLESS-2", "90", 1024, 1280},          {"HEADLESS-2", "270", 1024, 1280},
        {"HEADLESS-2", "flipped-90", 1024, 1280},  {"HEADLESS-2", "flipped-270", 1024, 1280},
        {"HEADLESS-1", "flipped", 1920, 1080},     {"HEADLESS-1", "180", 1920, 1080},
        {"HEADLESS-1", "flipped-180", 1920, 1080},
    };
    std::uint32_t blue = 0x20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output + " " + c.transform);
        ASSERT_EQ(sway_->command({"output", c.output, "transform", c.transform}), 0);
        EXPECT_EQ(copyShows(c.output, knownPicture(c.width, c.height, blue += 0x18)), "");
    }
    for (const char* output : {"HEADLESS-1", "HEADLESS-2"}) sway_->command({"output", output, "transform", "normal"});
}

// Events of the caller's queue that come in during a copy wait there, read
// but not run, until the caller dispatches.
TEST_F(ScreencopyOnSway, TheCallersEventsWaitForTheCaller) {
    ASSERT_EQ(copyShows("HEADLESS-1", knownPicture(1920, 1080, 0x11)), "");
    ScreencopyClient client(sway_->waylandSocket());
    ASSERT_TRUE(client.screencopy);
    ASSERT_FALSE(client.outputs.empty());
    bool synced = false;
    static constexpr wl_callback_listener kDone = {
        .done = [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    sszek::platform::wayland::WlPtr<wl_callback> sync(wl_display_sync(client.display.get()));
    wl_callback_add_listener(sync.get(), &kDone, &synced);
    ASSERT_TRUE(client.copy(*client.outputs.front()));
    EXPECT_FALSE(synced) << "the caller's listener ran inside the copy";
    ASSERT_GE(wl_display_dispatch_pending(client.display.get()), 0);
    EXPECT_TRUE(synced) << "the compositor's answer to the caller was not kept for it";
}

}  // namespace
