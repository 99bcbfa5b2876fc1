// A stand-in for the Screen Saver Settings dialog's preview: a window of its
// own whose handle the end-to-end test passes to "sszek.scr /p HWND". It
// prints the handle and the screen position of its inner area, keeps the
// window for the seconds it is given, then lists the windows inside it and
// destroys it, as the dialog does when it closes. With "exit" it ends its
// process then instead and leaves the window to the system, as a dialog does
// that crashes; with "stay" it keeps the window until it is killed.
// Usage: preview_host [SECONDS] [destroy|exit|stay]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Ending { Destroy, Exit, Stay };
Ending ending = Ending::Destroy;

// One line per child window: its class, its size and whether it shows.
BOOL CALLBACK reportChild(HWND child, LPARAM) {
    char name[128] = {};
    GetClassNameA(child, name, sizeof name);
    RECT r{};
    GetClientRect(child, &r);
    std::printf("child %s %ldx%ld %s\n", name, r.right, r.bottom, IsWindowVisible(child) ? "visible" : "hidden");
    return TRUE;
}

LRESULT CALLBACK hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        EnumChildWindows(hwnd, reportChild, 0);
        std::fflush(stdout);
        KillTimer(hwnd, wParam);
        if (ending == Ending::Exit) ExitProcess(0);
        if (ending == Ending::Destroy) DestroyWindow(hwnd);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (argc > 2 && std::strcmp(argv[2], "exit") == 0) ending = Ending::Exit;
    if (argc > 2 && std::strcmp(argv[2], "stay") == 0) ending = Ending::Stay;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = hostProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"PreviewHost";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, L"PreviewHost", L"Preview host", WS_POPUP | WS_VISIBLE, 40, 40, 152, 112,
                                nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
    UpdateWindow(hwnd);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    RECT client{};
    GetClientRect(hwnd, &client);
    std::printf("%llu %ld %ld %ld %ld\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)),
                origin.x, origin.y, client.right, client.bottom);
    std::fflush(stdout);
    SetTimer(hwnd, 1, static_cast<UINT>(seconds * 1000), nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
