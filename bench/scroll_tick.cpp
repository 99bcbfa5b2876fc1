// The cost of one scroll tick: the scene's step, then composing and
// presenting what it damaged. Counters give the composed share of the screen.
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "scenes/scene_engine.h"
#include "shell/form.h"
#include "shell/form_load.h"

#include <benchmark/benchmark.h>

namespace {

using namespace sszek;

void ScrollTick(benchmark::State& state) {
    const platform::PixelSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    platform::HeadlessPlatform display({size, 15.0, 15.0});
    runtime::VirtualClock clock(1614592800);
    runtime::Runtime rt(display, clock);
    shell::SaverForm f(rt);
    shell::wireInputHandlers(f);
    scenes::installSceneEngine(f);
    shell::LoadEnvironment env;
    env.seed = 1;
    shell::Form_Load(f, env);
    display.show();
    rt.damageAll();
    rt.present();
    scenes::SceneScrollAphorism(f, true);
    rt.present();

    double composed = 0;
    std::int64_t ticks = 0, restarts = 0;
    for (auto _ : state) {
        scenes::SceneScrollAphorism(f, false);
        rt.present();
        for (const auto& r : display.lastDamage()) composed += static_cast<double>(r.width) * r.height;
        ++ticks;
        if (f.CurrentScene == 0) {
            state.PauseTiming();
            scenes::SceneScrollAphorism(f, true);  // a new sentence, from the right edge again
            rt.present();
            ++restarts;
            state.ResumeTiming();
        }
    }
    const double screen = static_cast<double>(size.width) * size.height;
    state.counters["composed_px_per_tick"] = composed / static_cast<double>(ticks);
    state.counters["composed_share"] = composed / static_cast<double>(ticks) / screen;
    state.counters["runs"] = static_cast<double>(restarts);
}

BENCHMARK(ScrollTick)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
