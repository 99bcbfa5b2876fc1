// A saver form on a headless screen with the virtual clock, loaded and shown
// as the program does, for driving the scenes tick by tick.
#pragma once

#include "platform/platform.h"
#include "runtime/runtime.h"
#include "scenes/scene_engine.h"
#include "shell/form.h"
#include "shell/form_load.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace sszek::test {

// 1 March 2021, 10:00:00 in UTC; the fixtures run with TZ=UTC.
inline constexpr std::time_t kStartTime = 1614592800;

struct UtcZone {
    UtcZone() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

struct FormFixture {
    explicit FormFixture(platform::PixelSize size = {640, 480}, std::uint64_t seed = 1,
                         std::optional<std::uint16_t> aphorismSeed = 0)
        : display({size, 15.0, 15.0}), clock(kStartTime), rt(display, clock), f(rt) {
        shell::wireInputHandlers(f);
        scenes::installSceneEngine(f);
        if (aphorismSeed) {
            const std::uint16_t s = *aphorismSeed;
            f.AphorismLibrary.onLoad = [s](runtime::ExternalLibrary& library) {
                if (void* p = library.optionalSymbol("ZEKSEED")) reinterpret_cast<void (*)(std::uint16_t)>(p)(s);
            };
        }
        shell::LoadEnvironment env;
        env.seed = seed;
        shell::Form_Load(f, env);
        display.show();
        rt.damageAll();
        rt.present();
    }

    double W() const { return rt.screenWidth(); }
    double H() const { return rt.screenHeight(); }

    UtcZone zone;
    platform::HeadlessPlatform display;
    runtime::VirtualClock clock;
    runtime::Runtime rt;
    shell::SaverForm f;
};

inline constexpr std::uint32_t kDarkBluePixel = 0x000040;
inline constexpr std::uint32_t kWhitePixel = 0xFFFFFF;

// The label's place on the screen in pixels, clipped to it.
inline platform::PixelRect onScreen(const runtime::Control& c, platform::PixelSize screen) {
    platform::PixelRect r = c.screenRect();
    const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
    const int x1 = std::min(screen.width, r.x + r.width), y1 = std::min(screen.height, r.y + r.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The brightest red level inside a rectangle of the presented frame.
inline int brightestRed(const platform::HeadlessPlatform& d, platform::PixelRect r) {
    int best = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) best = std::max(best, static_cast<int>((d.pixel(x, y) >> 16) & 0xFF));
    return best;
}

// Pixels of the presented frame that are not the dark-blue background.
inline int inkOutside(const platform::HeadlessPlatform& d, platform::PixelRect inside) {
    const auto s = d.screen().size;
    int n = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const bool in = x >= inside.x && x < inside.x + inside.width && y >= inside.y && y < inside.y + inside.height;
            if (!in && d.pixel(x, y) != kDarkBluePixel) ++n;
        }
    return n;
}

}  // namespace sszek::test
