// A copy of an output however the compositor answers: in each wl_shm
// format, rows inverted or padded, after a GPU buffer offered first, by an
// old version of the protocol; and nothing, without hanging or breaking the
// connection, where it fails, offers only what cannot be read, or never
// answers.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "fake_compositor.h"
#include "platform/end_signals.h"
#include "screencopy_client.h"

namespace {

using sszek::test::FakeCapture;
using sszek::test::FakeCompositor;
using sszek::test::ScreencopyClient;
using Clock = std::chrono::steady_clock;

std::vector<std::uint32_t> knownPicture(int width, int height) {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[static_cast<std::size_t>(y) * width + x] = std::uint32_t(x * 8) << 16 | y * 10 << 8 | 0x5A;
    return p;
}

std::uint32_t asXrgb(std::uint32_t rgb) { return 0xFF000000u | rgb; }
std::uint32_t asXbgr(std::uint32_t rgb) {
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}
std::uint32_t asXrgb2101010(std::uint32_t rgb) {
    const auto widen = [](std::uint32_t v) { return v << 2 | v >> 6; };
    return 3u << 30 | widen(rgb >> 16 & 0xFF) << 20 | widen(rgb >> 8 & 0xFF) << 10 | widen(rgb & 0xFF);
}

struct Case {
    const char* what;
    FakeCapture capture;
    bool copied;  // whether the picture comes back
    int copies;   // copy requests the compositor should see
};

FakeCapture answering(std::uint32_t version, std::uint32_t format, std::uint32_t (*encode)(std::uint32_t)) {
    FakeCapture c;
    c.version = version;
    c.format = format;
    c.encode = encode;
    c.picture = knownPicture(c.width, c.height);
    return c;
}

TEST(ScreencopyAnswers, TheCopyIsThePictureOrNothing) {
    std::vector<Case> cases;
    cases.push_back({"XRGB8888", answering(3, WL_SHM_FORMAT_XRGB8888, asXrgb), true, 1});
    {
        FakeCapture c = answering(2, WL_SHM_FORMAT_XBGR8888, asXbgr);
        c.stride = c.width * 4 + 64;
        c.yInvert = true;
        cases.push_back({"version 2, XBGR8888, padded rows, y-inverted", c, true, 1});
    }
    {
        FakeCapture c = answering(3, WL_SHM_FORMAT_ARGB8888, asXrgb);
        c.offersDmabuf = true;
        cases.push_back({"a dmabuf offered before ARGB8888", c, true, 1});
    }
    cases.push_back({"XRGB2101010", answering(3, WL_SHM_FORMAT_XRGB2101010, asXrgb2101010), true, 1});
    {
        FakeCapture c = answering(3, WL_SHM_FORMAT_XRGB8888, asXrgb);
        c.failsAtOnce = true;
        cases.push_back({"failed before any offer", c, false, 0});
    }
    {
        FakeCapture c = answering(3, WL_SHM_FORMAT_XRGB8888, asXrgb);
        c.failsTheCopy = true;
        cases.push_back({"failed after the copy request", c, false, 1});
    }
    cases.push_back({"only RGB565, which cannot be read",
                     answering(3, WL_SHM_FORMAT_RGB565, [](std::uint32_t) { return 0u; }), false, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCompositor compositor(c.capture);
        ScreencopyClient client(wl_display_connect_to_fd(compositor.takeClientFd()));
        ASSERT_TRUE(client.display && client.shm && client.screencopy);
        ASSERT_EQ(client.outputs.size(), 1u);
        const auto copy = client.copy(*client.outputs.front());
        EXPECT_EQ(copy.has_value(), c.copied);
        if (copy && c.copied) {
            EXPECT_EQ(copy->width, c.capture.width);
            EXPECT_EQ(copy->height, c.capture.height);
            EXPECT_EQ(copy->pixels, c.capture.picture);
        }
        // The connection is still good: nothing we sent was refused.
        EXPECT_GE(wl_display_roundtrip(client.display.get()), 0);
        EXPECT_EQ(wl_display_get_error(client.display.get()), 0);
        EXPECT_EQ(compositor.copies(), c.copies);
    }
}

// A compositor that never answers costs the start its deadline, not more,
// and leaves the connection as it was.
TEST(ScreencopyAnswers, SilenceEndsAtTheDeadline) {
    FakeCapture silent = answering(3, WL_SHM_FORMAT_XRGB8888, asXrgb);
    silent.answers = false;
    FakeCompositor compositor(silent);
    ScreencopyClient client(wl_display_connect_to_fd(compositor.takeClientFd()));
    ASSERT_TRUE(client.display && client.shm && client.screencopy);
    ASSERT_EQ(client.outputs.size(), 1u);
    const auto deadline = std::chrono::milliseconds(300);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(client.copy(*client.outputs.front(), deadline));
    EXPECT_GE(Clock::now() - start, deadline);
    EXPECT_GE(wl_display_roundtrip(client.display.get()), 0);
}

// An end signal during the wait cuts it short: the start does not sit out
// the deadline of a silent compositor before the show can end.
TEST(ScreencopyAnswers, AnEndSignalCutsTheWaitShort) {
    FakeCapture silent = answering(3, WL_SHM_FORMAT_XRGB8888, asXrgb);
    silent.answers = false;
    FakeCompositor compositor(silent);
    ScreencopyClient client(wl_display_connect_to_fd(compositor.takeClientFd()));
    ASSERT_TRUE(client.display && client.shm && client.screencopy);
    ASSERT_EQ(client.outputs.size(), 1u);
    sszek::platform::catchEndSignals();
    ::raise(SIGTERM);
    const auto deadline = std::chrono::seconds(60);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(client.copy(*client.outputs.front(), deadline));
    EXPECT_LT(Clock::now() - start, deadline / 2);
    // Still there for the show to end on.
    EXPECT_TRUE(sszek::platform::endSignalCaught());
    sszek::platform::clearEndSignal();
}

}  // namespace
