/*
 * Lists the monitors by having the system call addMonitor() for each one. readMonitors() passes an
 * Enumeration through the callback's LPARAM; it carries the virtual screen's origin and the
 * fallback twips in, and the monitors out.
 */
#include "platform/win32/win32_monitors.h"

#include <windows.h>

#include <memory>
#include <type_traits>

namespace sszek::platform::win32 {
namespace {

// Shcore's MDT_EFFECTIVE_DPI: the DPI the user's scaling gives the monitor.
constexpr int kEffectiveDpi = 0;
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

struct LibraryFreer {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer>;

// GetDpiForMonitor is Shcore's, which Windows before 8.1 lacks: looked up
// once, from the system's folder only, and kept for the process.
GetDpiForMonitorFunction dpiForMonitor() {
    // The library is held in a static so that the function pointer below stays valid between
    // calls.
    static const Library shcore(LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    static const auto function = shcore ? reinterpret_cast<GetDpiForMonitorFunction>(
                                              reinterpret_cast<void*>(GetProcAddress(shcore.get(), "GetDpiForMonitor")))
                                        : nullptr;
    return function;
}

struct Enumeration {
    PixelRect screen;
    double fallbackX, fallbackY;
    std::vector<Monitor> monitors;
};

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto& e = *reinterpret_cast<Enumeration*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // TRUE carries the enumeration on, so a monitor that cannot be read is left out and the others
    // still follow.
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    // With the virtual screen starting at x = -1920, a monitor at -1920 lands at 0 and one at 0
    // lands at 1920.
    Monitor m{{r.left - e.screen.x, r.top - e.screen.y, r.right - r.left, r.bottom - r.top}, e.fallbackX, e.fallbackY};
    UINT dpiX = 0, dpiY = 0;
    if (const auto function = dpiForMonitor();
        function && SUCCEEDED(function(monitor, kEffectiveDpi, &dpiX, &dpiY)) && dpiX > 0 && dpiY > 0) {
        // An inch has 1440 twips: 96 DPI gives 15 per pixel, 144 DPI gives 10.
        m.twipsPerPixelX = 1440.0 / dpiX;
        m.twipsPerPixelY = 1440.0 / dpiY;
    }
    e.monitors.push_back(m);
    return TRUE;
}

}  // namespace

PixelRect virtualScreen() {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

std::vector<Monitor> readMonitors(double fallbackTwipsX, double fallbackTwipsY) {
    Enumeration e{virtualScreen(), fallbackTwipsX, fallbackTwipsY, {}};
    // The callbacks run before this call returns, so a local Enumeration lives long enough.
    EnumDisplayMonitors(nullptr, nullptr, &addMonitor, reinterpret_cast<LPARAM>(&e));
    return e.monitors;
}

}  // namespace sszek::platform::win32
