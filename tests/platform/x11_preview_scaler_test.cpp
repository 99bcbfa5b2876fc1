// A host's preview: where the show lands in the small window, how the
// window's points map back, that each window pixel is the average of the
// frame's pixels under it (so one-pixel lines survive), and that redrawing
// only the damaged part gives the same window as redrawing all of it.
#include <gtest/gtest.h>

#include "platform/x11/x11_preview_scaler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace sszek::platform;
using sszek::platform::x11::PreviewScaler;

struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Picture(int w, int h, std::uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    FrameBuffer buffer() {
        return FrameBuffer{reinterpret_cast<std::uint8_t*>(pixels.data()), width, height, width * 4};
    }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

TEST(PreviewScaler, TheShowKeepsItsShapeCentredInTheWindow) {
    struct Case {
        PixelSize frame, window;
        PixelRect viewport;
    } cases[] = {
        {{640, 480}, {320, 240}, {0, 0, 320, 240}},    // the same shape
        {{640, 480}, {320, 100}, {93, 0, 133, 100}},   // bars left and right
        {{640, 480}, {100, 300}, {0, 112, 100, 75}},   // bars above and below
        {{640, 480}, {1280, 960}, {0, 0, 1280, 960}},  // larger
        {{640, 480}, {1, 1}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const PreviewScaler scaler(c.frame, c.window);
        EXPECT_EQ(scaler.viewport(), c.viewport) << c.window.width << "x" << c.window.height;
        // The viewport's corners are the frame's.
        const PixelRect v = scaler.viewport();
        EXPECT_EQ(scaler.toFrame(v.x, v.y), std::make_pair(0, 0));
        // The last window pixel shows the frame's last share of pixels.
        const auto [lastX, lastY] = scaler.toFrame(v.x + v.width - 1, v.y + v.height - 1);
        EXPECT_GE(lastX, c.frame.width - 1 - c.frame.width / v.width);
        EXPECT_GE(lastY, c.frame.height - 1 - c.frame.height / v.height);
        EXPECT_LT(lastX, c.frame.width);
        EXPECT_LT(lastY, c.frame.height);
        // Points on the bars are clamped to the frame's edge.
        EXPECT_EQ(scaler.toFrame(-5, c.window.height + 5), std::make_pair(0, c.frame.height - 1));
    }
    const PreviewScaler half({640, 480}, {320, 240});
    EXPECT_EQ(half.toFrame(100, 60), std::make_pair(200, 120));
}

TEST(PreviewScaler, RedrawingTheDamagedPartEqualsRedrawingTheWhole) {
    const PixelRect damages[] = {{0, 0, 1, 1}, {639, 479, 1, 1}, {100, 37, 3, 200}, {301, 5, 250, 2}, {0, 0, 640, 480}};
    for (PixelSize window : {PixelSize{320, 240}, PixelSize{213, 97}, PixelSize{900, 700}}) {
        const PreviewScaler scaler({640, 480}, window);
        Picture frame(640, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                frame.at(x, y) = static_cast<std::uint32_t>((x * 7) ^ (y * 13)) * 0x010203u & 0xFFFFFF;
        Picture partly(window.width, window.height), whole(window.width, window.height);
        scaler.scale(frame.buffer(), partly.buffer(), scaler.viewport());
        for (const PixelRect& d : damages) {
            for (int y = d.y; y < d.y + d.height; ++y)
                for (int x = d.x; x < d.x + d.width; ++x) frame.at(x, y) ^= 0xFFFFFF;
            scaler.scale(frame.buffer(), partly.buffer(), scaler.windowAreaOf(d));
            scaler.scale(frame.buffer(), whole.buffer(), scaler.viewport());
            ASSERT_EQ(partly.pixels, whole.pixels) << "window " << window.width << "x" << window.height << ", damage "
                                                   << d.x << "," << d.y << " " << d.width << "x" << d.height;
        }
    }
}

TEST(PreviewScaler, ColoursAreFilteredAndExactWhereTheyDoNotChange) {
    const PreviewScaler scaler({4, 1}, {2, 1});
    Picture frame(4, 1), window(2, 1);
    frame.at(0, 0) = 0xFF0000;
    frame.at(1, 0) = 0x0000FF;
    frame.at(2, 0) = 0x10C030;
    frame.at(3, 0) = 0x10C030;
    scaler.scale(frame.buffer(), window.buffer(), scaler.viewport());
    EXPECT_EQ(window.at(0, 0), 0x800080u);  // the two blended halfway
    EXPECT_EQ(window.at(1, 0), 0x10C030u);
}

// How much of window pixel i's stretch of the frame, [i, i + 1) * ratio,
// falls on the grid's lines (every frame pixel p with p % spacing == phase).
double lineShare(int i, double ratio, int spacing, int phase) {
    const double lo = i * ratio, hi = (i + 1) * ratio;
    double covered = 0;
    for (int p = static_cast<int>(std::floor(lo)); p < hi; ++p)
        if (p % spacing == phase) covered += std::min(hi, p + 1.0) - std::max(lo, static_cast<double>(p));
    return covered / ratio;
}

TEST(PreviewScaler, OnePixelLinesOfAGridShowAtEveryReduction) {
    // White lines one pixel wide, every 9 pixels across and down, on black,
    // as the outline picture's edges are.
    constexpr int kSpacing = 9, kPhase = 4;
    const PixelSize frameSize{720, 540};
    Picture frame(frameSize.width, frameSize.height);
    for (int y = 0; y < frameSize.height; ++y)
        for (int x = 0; x < frameSize.width; ++x)
            if (x % kSpacing == kPhase || y % kSpacing == kPhase) frame.at(x, y) = 0xFFFFFF;
    for (const double reduction : {2.0, 3.0, 4.5}) {
        SCOPED_TRACE("reduced " + std::to_string(reduction) + " times");
        const PixelSize windowSize{static_cast<int>(frameSize.width / reduction),
                                   static_cast<int>(frameSize.height / reduction)};
        const PreviewScaler scaler(frameSize, windowSize);
        ASSERT_EQ(scaler.viewport(), (PixelRect{0, 0, windowSize.width, windowSize.height}));
        Picture window(windowSize.width, windowSize.height);
        scaler.scale(frame.buffer(), window.buffer(), scaler.viewport());
        int wrong = 0;
        for (int y = 0; y < windowSize.height; ++y)
            for (int x = 0; x < windowSize.width; ++x) {
                // The average of the frame under the pixel: white where a
                // column or a row of it is a line.
                const double across = lineShare(x, reduction, kSpacing, kPhase);
                const double down = lineShare(y, reduction, kSpacing, kPhase);
                const double level = 255 * (1 - (1 - across) * (1 - down));
                const std::uint32_t p = window.at(x, y);
                const int red = p >> 16 & 0xFF, green = p >> 8 & 0xFF, blue = p & 0xFF;
                if ((std::abs(red - level) > 1.5 || red != green || red != blue) && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p << std::dec
                                  << " where the frame under it averages " << level;
            }
        EXPECT_EQ(wrong, 0);
        // Every line is still there: some window pixel across it, between the
        // lines the other way, shows it at least half as bright as its share.
        const int betweenRows = static_cast<int>((kPhase + kSpacing / 2 + kSpacing * 10) / reduction);
        for (int line = kPhase; line < frameSize.width; line += kSpacing) {
            int brightest = 0;
            for (int x = 0; x < windowSize.width; ++x)
                if (x * reduction < line + 1 && (x + 1) * reduction > line)
                    brightest = std::max(brightest, static_cast<int>(window.at(x, betweenRows) & 0xFF));
            EXPECT_GE(brightest, 255 / (2 * reduction) - 1) << "the line at x = " << line << " is gone";
        }
    }
}

}  // namespace
