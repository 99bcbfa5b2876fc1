// A saver form on a headless screen with the virtual clock, loaded and shown
// as the program does, for driving the last three scenes and the long show.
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

namespace sszek::test {

// 1 March 2021, 10:00:00 in UTC; the fixture runs with TZ=UTC.
inline constexpr std::time_t kStartTime = 1614592800;

inline constexpr std::uint32_t kBlackPixel = 0x000000;
inline constexpr std::uint32_t kWhitePixel = 0xFFFFFF;
inline constexpr std::uint32_t kGreyPixel = 0xC0C0C0;
inline constexpr std::uint32_t kNavyPixel = 0x000080;

struct UtcZone {
    UtcZone() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

struct ShowFixture {
    explicit ShowFixture(platform::PixelSize size = {640, 480}, double twipsPerPixel = 15.0, std::uint64_t seed = 1,
                         std::optional<platform::Image> desktop = std::nullopt)
        : display({size, twipsPerPixel, twipsPerPixel}, std::move(desktop)), clock(kStartTime), rt(display, clock),
          f(rt) {
        shell::wireInputHandlers(f);
        scenes::installSceneEngine(f);
        // Aphorisms repeat from run to run, as in a seeded recording.
        f.AphorismLibrary.onLoad = [](runtime::ExternalLibrary& library) {
            if (void* p = library.optionalSymbol("ZEKSEED")) reinterpret_cast<void (*)(std::uint16_t)>(p)(7);
        };
        shell::LoadEnvironment env;
        env.seed = seed;
        env.readDesktop = [this] { return display.readDesktop(); };
        shell::Form_Load(f, env);
        display.show();
        rt.damageAll();
        rt.present();
    }

    UtcZone zone;
    platform::HeadlessPlatform display;
    runtime::VirtualClock clock;
    runtime::Runtime rt;
    shell::SaverForm f;
};

}  // namespace sszek::test
