// ZEK calls per second through the library as the saver loads it, beside
// its limit: the shared random sequence alone, three draws claimed at once.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <zek.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core.h"

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed dlopen never reaches dlclose.
struct Unload {
    void operator()(void* handle) const { dlclose(handle); }
};
using Library = std::unique_ptr<void, Unload>;

Library loadLibrary() {
    Library library(dlopen(ZEK_BUILT_LIBRARY, RTLD_NOW));
    if (!library || dlsym(library.get(), "ZEK") == nullptr) {
        std::fprintf(stderr, "bench_aphorism: cannot load ZEK from %s: %s; build the zekdll2 target\n",
                     ZEK_BUILT_LIBRARY, dlerror());
        std::exit(1);
    }
    return library;
}

// Must stay above zek: globals in one file are initialised top to bottom, and the lookup below
// needs the open handle. A failed load exits here, before main.
const Library library = loadLibrary();
const auto zek = reinterpret_cast<zek_proc>(dlsym(library.get(), "ZEK"));

void BM_Zek(benchmark::State& state) {
    // On the stack, so each of the eight threads has its own buffer.
    char buffer[80];
    for (auto _ : state) {
        benchmark::DoNotOptimize(zek(buffer));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
// Rates use wall-clock time, so the eight-thread figure shows the combined throughput.
BENCHMARK(BM_Zek)->Threads(1)->Threads(8)->UseRealTime();

// One object for all threads, so the eight-thread run includes their contention for it.
zek::Generator sharedSequence;

void BM_SharedSequence(benchmark::State& state) {
    for (auto _ : state) {
        const zek::Choice choice = sharedSequence.next();
        benchmark::DoNotOptimize(choice);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedSequence)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
