// The cost of one scroll tick: the scene's step, then composing and
// presenting what it damaged. Counters give the composed share of the screen.
#include "support/headless_form.h"

#include <benchmark/benchmark.h>

namespace {

using namespace sszek;

void ScrollTick(benchmark::State& state) {
    const platform::PixelSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    test::HeadlessForm x(size);
    x.show();
    scenes::SceneScrollAphorism(x.f, true);
    x.rt.present();

    double composed = 0;
    std::int64_t ticks = 0, restarts = 0;
    for (auto _ : state) {
        scenes::SceneScrollAphorism(x.f, false);
        x.rt.present();
        for (const auto& r : x.display.lastDamage()) composed += static_cast<double>(r.width) * r.height;
        ++ticks;
        if (x.f.CurrentScene == 0) {
            state.PauseTiming();
            scenes::SceneScrollAphorism(x.f, true);  // a new sentence, from the right edge again
            x.rt.present();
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
