// How fast the virtual clock plays the show as a recording: the whole show at
// 640x480 and 1920x1080 with a fixed seed, written as PNG frames like
// `sszek --record`. Reported as virtual seconds per real second (goals: at
// least 200 at 640x480, 40 at 1920x1080). bench/record_speed.sh runs the
// program itself beside a reference build.
#include "shell/recorder.h"
#include "support/headless_form.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using namespace sszek;

void playRecording(benchmark::State& state, bool writeFrames) {
    const runtime::Millis virtualMs = state.range(0) * 1000;
    const auto dir = std::filesystem::temp_directory_path() / ("sszek-bench-" + std::to_string(::getpid()));
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
        test::HeadlessForm x({static_cast<int>(state.range(1)), static_cast<int>(state.range(2))}, 1, 1);
        shell::FrameRecorder recorder(dir.string());
        if (writeFrames)
            x.rt.onFramePresented = [&](runtime::Millis now, const platform::FrameBuffer& frame) {
                recorder.frame(now, frame, x.rt.presentedDamage());
            };
        x.show();
        x.rt.runUntil(virtualMs);
        frames += recorder.framesWritten();
    }
    std::filesystem::remove_all(dir);
    state.counters["virtual_s_per_s"] =
        benchmark::Counter(static_cast<double>(virtualMs) / 1000.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(frames) / state.iterations();
}

void BM_RecordShow(benchmark::State& state) { playRecording(state, true); }
void BM_PlayShowNoFrames(benchmark::State& state) { playRecording(state, false); }

BENCHMARK(BM_RecordShow)
    ->Args({600, 640, 480})
    ->Args({600, 1920, 1080})
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_PlayShowNoFrames)
    ->Args({600, 640, 480})
    ->Args({600, 1920, 1080})
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
