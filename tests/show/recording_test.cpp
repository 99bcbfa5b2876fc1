// End to end: the built sszek records scenes 2, 6 and 99 at 640x480 over a
// known desktop picture; the frames show what each scene draws.
#include "runtime/cairo/cairo_handles.h"
#include "shell/picture_file.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace sszek::test {
namespace {

namespace fs = std::filesystem;

// Pixel tally of one frame, keyed by 0xRRGGBB.
struct Counts {
    std::map<std::uint32_t, long> byColour;
    // Uses find rather than operator[], which a const map does not offer and which would insert a
    // zero entry; a colour absent from the frame counts as 0.
    long of(std::uint32_t c) const {
        auto it = byColour.find(c);
        return it == byColour.end() ? 0 : it->second;
    }
};

// GoogleTest builds a new fixture for each test, so every test records into a temp folder of its
// own, with a desktop picture freshly drawn there.
class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        // A desktop of blue and light squares.
        runtime::CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 480));
        {
            // The inner scope ends the context's life before the surface is written out below.
            runtime::CairoContext cr(cairo_create(s.get()));
            cairo_set_source_rgb(cr.get(), 0.85, 0.85, 0.85);
            cairo_paint(cr.get());
            cairo_set_source_rgb(cr.get(), 0.1, 0.3, 0.7);
            // Odd rows start one square further right: y = 40 gives 40 / 40 % 2 * 40 = 40, so its
            // squares begin at 40, 120, 200, while row 0 has 0, 80, 160. The squares never
            // overlap, so one fill paints them all.
            for (int y = 0; y < 480; y += 40)
                for (int x = (y / 40 % 2) * 40; x < 640; x += 80) cairo_rectangle(cr.get(), x, y, 40, 40);
            cairo_fill(cr.get());
        }
        desktop_ = (dir_.path() / "desktop.png").string();
        // A fatal failure here makes GoogleTest skip the test body, so no scene is recorded
        // without its desktop.
        ASSERT_EQ(cairo_surface_write_to_png(s.get(), desktop_.c_str()), CAIRO_STATUS_SUCCESS);
    }

    // Records `seconds` of one scene; returns the folder of frames.
    fs::path record(int scene, int seconds) {
        const fs::path out = dir_.path() / ("scene" + std::to_string(scene));
        // Seed and start time are fixed so that the pixel counts checked by the tests do not
        // depend on when they run.
        const int status = run({std::string(SSZEK_BIN_DIR) + "/sszek", "--record", out.string(), "--scene",
                                std::to_string(scene), "--duration", std::to_string(seconds), "--size", "640x480",
                                "--seed", "5", "--start-time", "2021-03-01T10:00:00", "--desktop", desktop_});
        // EXPECT rather than ASSERT, because fatal assertions need a function returning void;
        // after a failure the test goes on with whatever the folder holds.
        EXPECT_EQ(status, 0);
        return out;
    }
    // The frame on screen at virtual time `ms`: the last one written up to then.
    static platform::Image frameAt(const fs::path& out, long ms) {
        std::string best;
        for (const auto& e : fs::directory_iterator(out)) {
            const std::string name = e.path().filename().string();
            // Names are milliseconds padded with zeros, such as 00006000.png, so stol stops at the
            // dot and comparing the names as text orders them by time. With frames at 5000 and
            // 6000, asking for 5500 gives 00005000.png. The extension is tested first because stol
            // throws on a name without a leading number.
            if (e.path().extension() == ".png" && std::stol(name) <= ms && name > best) best = name;
        }
        EXPECT_FALSE(best.empty());
        return shell::readPng((out / best).string());
    }
    static Counts count(const platform::Image& img) {
        Counts c;
        // The mask drops the top byte, so pixels that differ only there count as one colour.
        for (std::uint32_t p : img.pixels) ++c.byColour[p & 0xFFFFFF];
        return c;
    }

    TempDir dir_;
    std::string desktop_;
};

TEST_F(Recording, FiguresFlashOnGrey) {
    const fs::path out = record(2, 12);
    const Counts empty = count(frameAt(out, 5500));
    EXPECT_EQ(empty.of(0xC0C0C0), 640 * 480);
    int withFigure = 0;
    // Four samples, at 6500, 8500, 10500 and 12500 ms. The last lies past the 12 s recorded, so
    // frameAt falls back to the final frame.
    for (long t = 6000; t <= 12000; t += 2000) {
        const Counts c = count(frameAt(out, t + 500));
        EXPECT_GT(c.of(0xC0C0C0), 640 * 480 / 4) << t;
        // The sum is taken before the comparison, and the resulting bool adds 0 or 1. Black and
        // white are pooled, so a figure counts whichever of the two it is mostly drawn in.
        withFigure += c.of(0x000000) + c.of(0xFFFFFF) > 100;
    }
    EXPECT_EQ(withFigure, 4);
}

TEST_F(Recording, ClockFramedOverTheOutlineDesktop) {
    const fs::path out = record(6, 8);
    const Counts c = count(frameAt(out, 5500));
    EXPECT_GT(c.of(0x000080), 200);        // the navy frame
    EXPECT_GT(c.of(0xFFFFFF), 200);        // the announcement
    EXPECT_GT(c.of(0x000000), 640 * 100);  // inside the squares the outline is black
    // What is left of the 307200 pixels after the three plain colours are taken away.
    EXPECT_GT(640 * 480 - c.of(0x000000) - c.of(0xFFFFFF) - c.of(0x000080), 2000);  // the squares' edges
}

TEST_F(Recording, PledgesFillTheBlackScreen) {
    const fs::path out = record(99, 15);
    const Counts early = count(frameAt(out, 5100));
    EXPECT_EQ(early.of(0x000000), 640 * 480);
    const Counts full = count(frameAt(out, 14900));
    EXPECT_GT(full.of(0xFFFFFF), 3000);
    EXPECT_GT(full.of(0x000000), 640 * 480 / 2);
}

}  // namespace
// A laptop beside a bigger screen: each plays a show of its own, laid out
// on its own rectangle, and the strip under the smaller one that no monitor
// shows keeps the background colour in every frame.
class RecordingOfTwoMonitors : public ::testing::Test {
protected:
    // The right monitor starts where the left one ends but is 56 rows shorter, which leaves the
    // uncovered strip below it.
    static constexpr platform::PixelRect kLeft{0, 0, 1920, 1080}, kRight{1920, 0, 1280, 1024};
    static constexpr std::uint32_t kBackground = 0x000040;

    fs::path record(const std::string& name, std::vector<std::string> extra) {
        const fs::path out = dir_.path() / name;
        std::vector<std::string> argv{std::string(SSZEK_BIN_DIR) + "/sszek",
                                      "--record",
                                      out.string(),
                                      "--size",
                                      "3200x1080",
                                      "--monitors",
                                      "1920x1080+0+0,1280x1024+1920+0",
                                      "--seed",
                                      "7",
                                      "--start-time",
                                      "2021-03-01T10:00:00"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        EXPECT_EQ(run(argv), 0);
        return out;
    }
    static std::vector<fs::path> frames(const fs::path& out) {
        std::vector<fs::path> all;
        for (const auto& e : fs::directory_iterator(out))
            if (e.path().extension() == ".png") all.push_back(e.path());
        // A directory iterator gives no set order; sorting puts the frames in the order of their
        // names, so that two recordings can be compared index by index.
        std::sort(all.begin(), all.end());
        return all;
    }
    // Stops at the first pixel of another colour; the top byte is ignored.
    static bool uniform(const platform::Image& img, const platform::PixelRect& r, std::uint32_t colour) {
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                if ((img.at(x, y) & 0xFFFFFF) != colour) return false;
        return true;
    }
    // The middle of the white pixels inside `r`, or nothing.
    static std::optional<std::pair<double, double>> whiteCentre(const platform::Image& img,
                                                                const platform::PixelRect& r) {
        // Pixel coordinates are never negative, so x1 still at -1 after the scan means no white
        // was found.
        int x0 = INT32_MAX, x1 = -1, y0 = INT32_MAX, y1 = -1;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                if ((img.at(x, y) & 0xFFFFFF) == 0xFFFFFF) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        if (x1 < 0) return std::nullopt;
        // The middle of the bounding box, not the average of the pixels: white from x = 900 to
        // 1019 gives 959.5, however it is spread between.
        return std::pair{(x0 + x1) / 2.0, (y0 + y1) / 2.0};
    }

    TempDir dir_;
};

TEST_F(RecordingOfTwoMonitors, EachMonitorPlaysItsOwnShowAndTheStripBelowStaysPlain) {
    const fs::path out = record("show", {"--duration", "40"});
    const platform::PixelRect strip{1920, 1024, 1280, 56};
    int leftBusy = 0, rightBusy = 0, different = 0;
    const auto all = frames(out);
    // At least 21 frames, so the sampling by fives reads at least five: 0, 5, 10, 15 and 20.
    ASSERT_GT(all.size(), 20u);
    // Every frame is a whole picture; a sample of them is enough to read.
    for (std::size_t i = 0; i < all.size(); i += 5) {
        const fs::path& f = all[i];
        const platform::Image img = shell::readPng(f.string());
        ASSERT_EQ(img.width, 3200);
        ASSERT_EQ(img.height, 1080);
        ASSERT_TRUE(uniform(img, strip, kBackground)) << f.filename();
        // Each monitor is compared with its own top left pixel, so a plain fill of whatever colour
        // is not busy; one differing pixel is enough.
        const bool left = !uniform(img, kLeft, img.at(0, 0) & 0xFFFFFF);
        const bool right = !uniform(img, kRight, img.at(kRight.x, 0) & 0xFFFFFF);
        leftBusy += left;
        rightBusy += right;
        // Only the two corner pixels are compared, standing for each scene's background.
        different += (img.at(0, 0) & 0xFFFFFF) != (img.at(kRight.x, 0) & 0xFFFFFF);
    }
    EXPECT_GT(leftBusy, 0);
    EXPECT_GT(rightBusy, 0);
    // Two shows, not one: at times their scenes' colours differ.
    EXPECT_GT(different, 0);
    // With a seed, the same frames on every run.
    const fs::path again = record("again", {"--duration", "40"});
    const auto second = frames(again);
    // Equal sizes must be settled first, since the loop indexes both lists with i.
    ASSERT_EQ(all.size(), second.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i].filename(), second[i].filename());
        // Compares the files byte for byte, so the PNG encoding has to repeat as well as the
        // picture.
        ASSERT_EQ(readFile(all[i]), readFile(second[i])) << all[i].filename();
    }
}

TEST_F(RecordingOfTwoMonitors, TheClockSitsInTheMiddleOfEachMonitor) {
    const fs::path out = record("clock", {"--scene", "6", "--duration", "7"});
    // Opens the frame by its exact name, so one must have been written at 6000 ms; there is no
    // falling back to an earlier one as in frameAt.
    const platform::Image img = shell::readPng((out / "00006000.png").string());
    for (const platform::PixelRect& m : {kLeft, kRight}) {
        const auto centre = whiteCentre(img, m);
        // Must be fatal, as centre is dereferenced next.
        ASSERT_TRUE(centre) << m.x;
        // The expected middles are (960, 540) on the left and (1920 + 640, 512) = (2560, 512) on
        // the right, each within 20 pixels.
        EXPECT_NEAR(centre->first, m.x + m.width / 2.0, 20) << m.x;
        EXPECT_NEAR(centre->second, m.y + m.height / 2.0, 20) << m.x;
    }
}

}  // namespace sszek::test
