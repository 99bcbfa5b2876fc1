// The library's C entry points. The system loader of the original platform
// called LIBMAIN on load and WEP on unload; here an ELF constructor and
// destructor do, or on Windows the DLL's entry point.
#include <zek.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>

#include "core.h"

namespace {
constinit zek::Generator generator;
constinit std::atomic<bool> seeded{false};
}  // namespace

extern "C" {

int16_t WEP(int16_t /*systemExit*/) { return 1; }

int16_t LIBMAIN(uint16_t /*instance*/, uint16_t /*dataSegment*/, uint16_t /*heapSize*/, char* /*commandLine*/) {
    if (!seeded.exchange(true)) {
        generator.seed(zek::seedOf(zek::calendarSeconds(zek::readLocalClock())));
    }
    return 1;
}

int16_t ZEK(char* buffer) { return static_cast<int16_t>(zek::compose(generator.next(), buffer)); }

void ZEKSEED(uint16_t seed) {
    seeded.store(true);
    generator.seed(seed);
}

}  // extern "C"

#ifdef _WIN32
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Threads starting and ending are no business of the library.
        DisableThreadLibraryCalls(instance);
        LIBMAIN(0, 0, 0, nullptr);
    } else if (reason == DLL_PROCESS_DETACH) {
        WEP(0);
    }
    return TRUE;
}
#else
namespace {
[[gnu::constructor]] void onLoad() { LIBMAIN(0, 0, 0, nullptr); }
[[gnu::destructor]] void onUnload() { WEP(0); }
}  // namespace
#endif
