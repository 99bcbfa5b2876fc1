// CPU of one whole run of a scene (first call to last step) on the virtual
// clock, composing every frame as the show does: the fading aphorism (its
// grey steps), the shrinking one (a new size every step), the pledges (text
// printed at random sizes) and the scroll (a label moving over the surface),
// and the lighter ones beside them: the terminal, the figures and the clock.
// Run it beside the same file built from an older tree to compare.
#include "support/headless_form.h"

#include <benchmark/benchmark.h>

namespace {

using namespace sszek;

void PlayScene(benchmark::State& state) {
    const auto scene = static_cast<std::int16_t>(state.range(0));
    const platform::PixelSize size{static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
    test::HeadlessForm x(size, 1, 1);
    x.f.OnlyScene = scene;
    x.show();
    x.rt.runUntil(5000);  // the first scene's first call
    long runs = 0;
    for (auto _ : state) {
        // To the end of this run, then into the next one's first call.
        while (x.f.CurrentScene == scene) x.rt.runFor(10);
        while (x.f.CurrentScene == 0) x.rt.runFor(1);
        ++runs;
    }
    state.counters["frames_presented"] = x.display.presentCount();
    state.counters["runs"] = static_cast<double>(runs);
}

BENCHMARK(PlayScene)
    ->ArgNames({"scene", "w", "h"})
    ->Args({4, 1920, 1080})
    ->Args({5, 1920, 1080})
    ->Args({99, 1920, 1080})
    ->Args({3, 1920, 1080})
    ->Args({1, 1920, 1080})
    ->Args({2, 1920, 1080})
    ->Args({6, 1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
