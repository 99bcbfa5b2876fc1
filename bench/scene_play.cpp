// CPU of one whole run of a scene (first call to last step) on the virtual
// clock, composing every frame as the show does: the fading aphorism (its
// grey steps), the shrinking one (a new size every step), the pledges (text
// printed at random sizes) and the scroll (a label moving over the surface).
// Run it beside the same file built from an older tree to compare.
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "scenes/scene_engine.h"
#include "shell/form.h"
#include "shell/form_load.h"

#include <benchmark/benchmark.h>

namespace {

using namespace sszek;

void PlayScene(benchmark::State& state) {
    const auto scene = static_cast<std::int16_t>(state.range(0));
    const platform::PixelSize size{static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
    platform::HeadlessPlatform display({size, 15.0, 15.0});
    runtime::VirtualClock clock(1614592800);
    runtime::Runtime rt(display, clock);
    shell::SaverForm f(rt);
    shell::wireInputHandlers(f);
    scenes::installSceneEngine(f);
    f.AphorismLibrary.onLoad = [](runtime::ExternalLibrary& library) {
        if (void* p = library.optionalSymbol("ZEKSEED")) reinterpret_cast<void (*)(std::uint16_t)>(p)(1);
    };
    shell::LoadEnvironment env;
    env.seed = 1;
    shell::Form_Load(f, env);
    f.OnlyScene = scene;
    display.show();
    rt.damageAll();
    rt.present();
    rt.runUntil(5000);  // the first scene's first call
    long runs = 0;
    for (auto _ : state) {
        // To the end of this run, then into the next one's first call.
        while (f.CurrentScene == scene) rt.runFor(10);
        while (f.CurrentScene == 0) rt.runFor(1);
        ++runs;
    }
    state.counters["frames_presented"] = display.presentCount();
    state.counters["runs"] = static_cast<double>(runs);
}

BENCHMARK(PlayScene)
    ->ArgNames({"scene", "w", "h"})
    ->Args({4, 1920, 1080})
    ->Args({5, 1920, 1080})
    ->Args({99, 1920, 1080})
    ->Args({3, 1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
