// End to end: the built sszek records scenes 2, 6 and 99 at 640x480 over a
// known desktop picture; the frames show what each scene draws.
#include "runtime/cairo_handles.h"
#include "shell/picture_file.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace sszek::test {
namespace {

namespace fs = std::filesystem;

struct Counts {
    std::map<std::uint32_t, long> byColour;
    long of(std::uint32_t c) const {
        auto it = byColour.find(c);
        return it == byColour.end() ? 0 : it->second;
    }
};

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        // A desktop of blue and light squares.
        runtime::CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 480));
        {
            runtime::CairoContext cr(cairo_create(s.get()));
            cairo_set_source_rgb(cr.get(), 0.85, 0.85, 0.85);
            cairo_paint(cr.get());
            cairo_set_source_rgb(cr.get(), 0.1, 0.3, 0.7);
            for (int y = 0; y < 480; y += 40)
                for (int x = (y / 40 % 2) * 40; x < 640; x += 80) cairo_rectangle(cr.get(), x, y, 40, 40);
            cairo_fill(cr.get());
        }
        desktop_ = (dir_.path() / "desktop.png").string();
        ASSERT_EQ(cairo_surface_write_to_png(s.get(), desktop_.c_str()), CAIRO_STATUS_SUCCESS);
    }

    // Records `seconds` of one scene; returns the folder of frames.
    fs::path record(int scene, int seconds) {
        const fs::path out = dir_.path() / ("scene" + std::to_string(scene));
        const int status = run({std::string(SSZEK_BIN_DIR) + "/sszek", "--record", out.string(), "--scene",
                                std::to_string(scene), "--duration", std::to_string(seconds), "--size", "640x480",
                                "--seed", "5", "--start-time", "2021-03-01T10:00:00", "--desktop", desktop_});
        EXPECT_EQ(status, 0);
        return out;
    }
    // The frame on screen at virtual time `ms`: the last one written up to then.
    static platform::Image frameAt(const fs::path& out, long ms) {
        std::string best;
        for (const auto& e : fs::directory_iterator(out)) {
            const std::string name = e.path().filename().string();
            if (e.path().extension() == ".png" && std::stol(name) <= ms && name > best) best = name;
        }
        EXPECT_FALSE(best.empty());
        return shell::readPng((out / best).string());
    }
    static Counts count(const platform::Image& img) {
        Counts c;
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
    for (long t = 6000; t <= 12000; t += 2000) {
        const Counts c = count(frameAt(out, t + 500));
        EXPECT_GT(c.of(0xC0C0C0), 640 * 480 / 4) << t;
        withFigure += c.of(0x000000) + c.of(0xFFFFFF) > 100;
    }
    EXPECT_EQ(withFigure, 4);
}

TEST_F(Recording, ClockFramedOverTheOutlineDesktop) {
    const fs::path out = record(6, 8);
    const Counts c = count(frameAt(out, 5500));
    EXPECT_GT(c.of(0x000080), 200);    // the navy frame
    EXPECT_GT(c.of(0xFFFFFF), 200);    // the announcement
    EXPECT_GT(c.of(0x000000), 640 * 100);  // inside the squares the outline is black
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
}  // namespace sszek::test
