// Test support: the saver's form on a headless screen with the virtual
// clock, loaded as the program loads it; what the scene tests and the
// benchmarks drive.
//
//   sszek::test::HeadlessForm x({1920, 1080}, /*seed*/ 1, /*aphorismSeed*/ 1);
//   x.rt.onFramePresented = ...;   // anything to hook in before the first frame
//   x.show();                      // shown, with its first frame presented
//   x.rt.runUntil(5000);
#pragma once

#include "platform/platform.h"
#include "runtime/runtime.h"
#include "scenes/scene_engine.h"
#include "shell/form.h"
#include "shell/form_load.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>

namespace sszek::test {

// Where the virtual clock starts: 1 March 2021, 10:00:00 UTC.
inline constexpr std::time_t kStartTime = 1614592800;

// Colours of the presented frame, 0x00RRGGBB.
inline constexpr std::uint32_t kBlackPixel = 0x000000;
inline constexpr std::uint32_t kWhitePixel = 0xFFFFFF;
inline constexpr std::uint32_t kGreyPixel = 0xC0C0C0;
inline constexpr std::uint32_t kNavyPixel = 0x000080;
inline constexpr std::uint32_t kDarkBluePixel = 0x000040;

// Sets TZ to UTC for as long as the process runs: as a first base of a
// fixture, before the form reads any time.
struct UtcZone {
    UtcZone() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

struct HeadlessForm {
    // `seed`: the program's random numbers; `aphorismSeed`: given to the
    // library as it loads, so that its sentences repeat from run to run
    // (none: it seeds itself from the clock); `desktop`: what the screen
    // showed before the saver.
    explicit HeadlessForm(platform::PixelSize size, std::uint64_t seed = 1,
                          std::optional<std::uint16_t> aphorismSeed = std::nullopt, double twipsPerPixel = 15.0,
                          std::optional<platform::Image> desktop = std::nullopt)
        : display({size, twipsPerPixel, twipsPerPixel}, std::move(desktop)),
          clock(kStartTime),
          rt(display, clock),
          f(rt) {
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
        env.readDesktop = [this] { return display.readDesktop(); };
        shell::Form_Load(f, env);
    }
    HeadlessForm(const HeadlessForm&) = delete;
    HeadlessForm& operator=(const HeadlessForm&) = delete;

    // What the program does after the load: shows the form and presents its
    // first frame.
    void show() {
        display.show();
        rt.damageAll();
        rt.present();
    }

    platform::HeadlessPlatform display;
    runtime::VirtualClock clock;
    runtime::Runtime rt;
    shell::SaverForm f;
};

}  // namespace sszek::test
