#include "platform/win32/win32_platform.h"

#include "platform/end_signals.h"
#include "platform/monitor_layout.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_monitors.h"

#include <windows.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace sszek::platform::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"SSZEK.ScreenSaver";
// One show per session: the name lives in the session's own namespace.
constexpr wchar_t kShowMutex[] = L"Local\\SSZEK.ScreenSaver.Show";
// The longest a preview sleeps between looks at the dialog it draws in: a
// window the system destroys with its dead owner's process sends the
// preview no message at all, not even its timer's.
constexpr DWORD kHostCheckMs = 200;
// How often a preview paints itself again over a dialog that paints over it.
constexpr UINT kRepaintMs = 500;
constexpr UINT_PTR kRepaintTimer = 1;
// A monitor's DPI changed (Windows 8.1 on, to per-monitor aware programs).
constexpr UINT kDpiChanged = 0x02E0;

BITMAPINFO topDownInfo(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

class Win32Platform final : public Platform {
public:
    explicit Win32Platform(const DisplayOptions& options);
    ~Win32Platform() override;

    ScreenInfo screen() const override;
    std::vector<Monitor> monitors() const override;
    std::optional<Image> readDesktop() override;
    void setBackground(std::uint32_t rgb) override;
    void show() override;
    FrameBuffer frameBuffer() override;
    void present(std::span<const PixelRect> damage) override;
    std::optional<InputEvent> waitInput(std::optional<std::chrono::milliseconds> timeout) override;
    void setPointerVisible(bool visible) override;
    bool claimSingleInstance() override;
    void setIcon(const Image& icon, std::optional<std::uint32_t> transparent) override;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void layOut(int clientWidth, int clientHeight);
    void followDisplayChange();
    void queueResized();
    void blit(HDC dc, const PixelRect& r);
    bool scaled() const { return logical_.width != client_.width || logical_.height != client_.height; }
    void pump();
    bool hostGone() const;

    DisplayMode mode_;
    std::function<std::optional<PixelSize>(PixelSize)> logicalSizeFor_;
    HWND parent_ = nullptr;
    Handle hostProcess_;  // the process that owns parent_, when it can be watched
    WindowHandle window_;
    PixelSize client_;   // the window's inner area
    PixelSize logical_;  // the frame the show is laid out in
    std::vector<std::uint32_t> frame_;
    // Full screen: where the window lies, and the monitors relative to it.
    PixelRect screenArea_;
    std::vector<Monitor> monitors_;
    std::deque<InputEvent> pending_;
    Handle showMutex_;
    IconHandle icon_;
    double twipsPerPixelX_ = 15, twipsPerPixelY_ = 15;
    bool pointerVisible_ = true;
    std::uint32_t background_ = 0;  // what the frame holds before anything is composed
    bool composed_ = false;
    bool shown_ = false;
};

Win32Platform::Win32Platform(const DisplayOptions& options)
    : mode_(options.mode), logicalSizeFor_(options.hostLogicalSize) {
    // Real pixels on a scaled display, as the show lays itself out in them.
    // The program's manifest says so per monitor; this is for any other
    // that uses the platform, and is ignored where the manifest has spoken.
    SetProcessDPIAware();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &Win32Platform::windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The program's own icon resource, number 1.
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);

    {
        WindowDc screenDc(nullptr);
        twipsPerPixelX_ = 1440.0 / std::max(1, GetDeviceCaps(screenDc.get(), LOGPIXELSX));
        twipsPerPixelY_ = 1440.0 / std::max(1, GetDeviceCaps(screenDc.get(), LOGPIXELSY));
    }

    const std::wstring title = widenUtf8(options.title);
    HWND hwnd = nullptr;
    switch (mode_) {
    case DisplayMode::FullScreen: {
        screenArea_ = virtualScreen();
        monitors_ = readMonitors(twipsPerPixelX_, twipsPerPixelY_);
        hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kWindowClass, title.c_str(), WS_POPUP, screenArea_.x,
                               screenArea_.y, screenArea_.width, screenArea_.height, nullptr, nullptr, instance, this);
        break;
    }
    case DisplayMode::Window: {
        RECT r{0, 0, options.windowSize.width, options.windowSize.height};
        AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
        hwnd = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, this);
        break;
    }
    case DisplayMode::Dialog: {
        // A small window of that size, not resizable, centred on the main monitor.
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        RECT r{0, 0, options.windowSize.width, options.windowSize.height};
        AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME);
        const int width = r.right - r.left, height = r.bottom - r.top;
        hwnd = CreateWindowExW(
            WS_EX_DLGMODALFRAME, kWindowClass, title.c_str(), style, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
            (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr, instance, this);
        break;
    }
    case DisplayMode::Host: {
        parent_ = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(options.hostWindow));
        RECT r{};
        if (!parent_ || !IsWindow(parent_) || !GetClientRect(parent_, &r))
            throw PlatformError(
                "sszek: the window to draw the preview in does not exist; pass the handle of an existing window "
                "with /p HWND, or let the Screen Saver Settings dialog start the saver");
        // Its process may end without destroying the window first (a crash,
        // a kill): then the wait wakes on the process itself.
        DWORD owner = 0;
        if (GetWindowThreadProcessId(parent_, &owner) && owner != 0 && owner != GetCurrentProcessId())
            hostProcess_.reset(OpenProcess(SYNCHRONIZE, FALSE, owner));
        hwnd = CreateWindowExW(0, kWindowClass, title.c_str(), WS_CHILD, 0, 0, r.right, r.bottom, parent_, nullptr,
                               instance, this);
        break;
    }
    }
    if (!hwnd)
        throw PlatformError("sszek: cannot create the saver's window (error " + std::to_string(GetLastError()) +
                            "); close some programs and try again");
    window_.reset(hwnd);
    RECT client{};
    GetClientRect(hwnd, &client);
    layOut(client.right, client.bottom);
    if (mode_ == DisplayMode::Host) SetTimer(hwnd, kRepaintTimer, kRepaintMs, nullptr);
}

Win32Platform::~Win32Platform() {
    // The pointer is the user's again, whatever way the show ended.
    setPointerVisible(true);
    // The window's last messages find no platform to report to.
    if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    window_.reset();
}

void Win32Platform::layOut(int clientWidth, int clientHeight) {
    client_ = {std::max(1, clientWidth), std::max(1, clientHeight)};
    logical_ = client_;
    if (mode_ == DisplayMode::Host && logicalSizeFor_)
        if (auto size = logicalSizeFor_(client_)) logical_ = *size;
    frame_.assign(static_cast<std::size_t>(logical_.width) * logical_.height, background_);
}

void Win32Platform::setBackground(std::uint32_t rgb) {
    // The window paints its frame when it shows, before the first one is
    // composed: the frame starts out in the background colour.
    background_ = rgb & 0xFFFFFFu;
    if (!composed_) std::fill(frame_.begin(), frame_.end(), background_);
}

ScreenInfo Win32Platform::screen() const {
    // A scaled preview shows a screen of 96 DPI, as the show is laid out for it.
    if (scaled()) return {logical_, 15.0, 15.0};
    return {logical_, twipsPerPixelX_, twipsPerPixelY_};
}

std::vector<Monitor> Win32Platform::monitors() const {
    // A window and a preview are one monitor, whatever they lie across.
    if (mode_ != DisplayMode::FullScreen) return Platform::monitors();
    return layOutMonitors(monitors_, screen());
}

void Win32Platform::queueResized() {
    // A burst of changes waiting to be taken is one.
    if (pending_.empty() || pending_.back().kind != InputKind::Resized) pending_.push_back({InputKind::Resized});
}

void Win32Platform::followDisplayChange() {
    const PixelRect area = virtualScreen();
    std::vector<Monitor> monitors = readMonitors(twipsPerPixelX_, twipsPerPixelY_);
    if (area == screenArea_ && monitors == monitors_) return;
    monitors_ = std::move(monitors);
    if (area != screenArea_) {
        screenArea_ = area;
        // The show's frame first: the move repaints the window from it.
        layOut(area.width, area.height);
        SetWindowPos(window_.get(), HWND_TOPMOST, area.x, area.y, area.width, area.height, SWP_NOACTIVATE);
    }
    queueResized();
}

std::optional<Image> Win32Platform::readDesktop() {
    // Read before the window shows, so the picture is the desktop itself.
    const PixelRect v = virtualScreen();
    const int w = v.width, h = v.height;
    if (w <= 0 || h <= 0) return std::nullopt;
    WindowDc screenDc(nullptr);
    if (!screenDc) return std::nullopt;
    MemoryDc memory(CreateCompatibleDC(screenDc.get()));
    BITMAPINFO info = topDownInfo(w, h);
    void* bits = nullptr;
    BitmapHandle bitmap(CreateDIBSection(screenDc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!memory || !bitmap || !bits) return std::nullopt;
    Selection selected(memory.get(), bitmap.get());
    if (!BitBlt(memory.get(), 0, 0, w, h, screenDc.get(), v.x, v.y, SRCCOPY | CAPTUREBLT)) return std::nullopt;
    GdiFlush();
    Image picture{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    const auto* px = static_cast<const std::uint32_t*>(bits);
    std::transform(px, px + picture.pixels.size(), picture.pixels.begin(),
                   [](std::uint32_t p) { return p & 0xFFFFFFu; });
    return picture;
}

void Win32Platform::show() {
    HWND hwnd = window_.get();
    if (mode_ != DisplayMode::Host) {
        // A pointer resting over the new window reports where it rests. Read
        // before the window shows: read after, a move made as it appears
        // would be taken for the resting place, and would end nothing.
        POINT p{};
        if (GetCursorPos(&p) && ScreenToClient(hwnd, &p) && p.x >= 0 && p.y >= 0 && p.x < client_.width &&
            p.y < client_.height)
            pending_.push_back({InputKind::MouseMove, static_cast<int>(p.x), static_cast<int>(p.y)});
    }
    ShowWindow(hwnd, SW_SHOW);
    if (mode_ != DisplayMode::Host) {
        SetForegroundWindow(hwnd);
        SetFocus(hwnd);
    }
    UpdateWindow(hwnd);
    shown_ = true;
}

FrameBuffer Win32Platform::frameBuffer() {
    composed_ = true;
    return {reinterpret_cast<std::uint8_t*>(frame_.data()), logical_.width, logical_.height, logical_.width * 4};
}

void Win32Platform::blit(HDC dc, const PixelRect& r) {
    BITMAPINFO info = topDownInfo(logical_.width, logical_.height);
    if (!scaled()) {
        // Rows are counted from the bottom of a top-down picture here.
        SetDIBitsToDevice(dc, r.x, r.y, r.width, r.height, r.x, logical_.height - (r.y + r.height), 0, logical_.height,
                          frame_.data(), &info, DIB_RGB_COLORS);
        return;
    }
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, 0, 0, client_.width, client_.height, 0, 0, logical_.width, logical_.height, frame_.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
}

void Win32Platform::present(std::span<const PixelRect> damage) {
    if (!shown_) return;
    WindowDc dc(window_.get());
    if (!dc) return;
    if (scaled()) {
        blit(dc.get(), {0, 0, logical_.width, logical_.height});
    } else {
        for (const PixelRect& r : damage) blit(dc.get(), r);
    }
}

void Win32Platform::pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool Win32Platform::hostGone() const {
    if (mode_ != DisplayMode::Host) return false;
    if (!IsWindow(parent_) || !IsWindow(window_.get())) return true;
    return hostProcess_ && WaitForSingleObject(hostProcess_.get(), 0) == WAIT_OBJECT_0;
}

std::optional<InputEvent> Win32Platform::waitInput(std::optional<std::chrono::milliseconds> timeout) {
    const auto deadline =
        timeout ? std::chrono::steady_clock::now() + *timeout : std::chrono::steady_clock::time_point::max();
    HANDLE waited[2];
    DWORD count = 0;
    if (HANDLE signal = static_cast<HANDLE>(endSignalEvent())) waited[count++] = signal;
    if (hostProcess_) waited[count++] = hostProcess_.get();
    for (;;) {
        pump();
        if (endSignalCaught()) {
            clearEndSignal();
            return InputEvent{InputKind::Close};
        }
        // A preview whose dialog has gone ends, whatever else is waiting.
        if (hostGone()) return InputEvent{InputKind::Close};
        if (!pending_.empty()) {
            const InputEvent event = pending_.front();
            pending_.pop_front();
            return event;
        }
        DWORD wait = INFINITE;
        if (timeout) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            wait = static_cast<DWORD>(left.count());
        }
        if (mode_ == DisplayMode::Host) wait = std::min(wait, kHostCheckMs);
        // Sleeps until a message, the end signal, the host's end or the next due tick.
        MsgWaitForMultipleObjectsEx(count, count ? waited : nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void Win32Platform::setPointerVisible(bool visible) {
    if (visible == pointerVisible_ || mode_ == DisplayMode::Host) return;
    pointerVisible_ = visible;
    // The system keeps a display count of its own: step it until it is on
    // the side asked for.
    if (visible) {
        while (ShowCursor(TRUE) < 0) {
        }
    } else {
        while (ShowCursor(FALSE) >= 0) {
        }
    }
}

bool Win32Platform::claimSingleInstance() {
    if (showMutex_) return true;
    Handle mutex(CreateMutexW(nullptr, TRUE, kShowMutex));
    if (!mutex) return true;  // cannot tell; the show goes on rather than not at all
    if (GetLastError() == ERROR_ALREADY_EXISTS) return false;
    showMutex_ = std::move(mutex);
    return true;
}

void Win32Platform::setIcon(const Image& icon, std::optional<std::uint32_t> transparent) {
    if (mode_ == DisplayMode::Host || icon.empty()) return;
    // Colour and mask bitmaps, the mask set where the icon is see-through.
    std::vector<std::uint32_t> colour(icon.pixels.size());
    const int maskStride = ((icon.width + 15) / 16) * 2;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride) * icon.height, 0);
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            const std::uint32_t p = icon.at(x, y) & 0xFFFFFFu;
            const bool clear = transparent && p == (*transparent & 0xFFFFFFu);
            colour[static_cast<std::size_t>(y) * icon.width + x] = clear ? 0u : p;
            if (clear)
                mask[static_cast<std::size_t>(y) * maskStride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    BITMAPINFO info = topDownInfo(icon.width, icon.height);
    BitmapHandle colourBitmap(
        CreateDIBitmap(WindowDc(nullptr).get(), &info.bmiHeader, CBM_INIT, colour.data(), &info, DIB_RGB_COLORS));
    BitmapHandle maskBitmap(CreateBitmap(icon.width, icon.height, 1, 1, mask.data()));
    if (!colourBitmap || !maskBitmap) return;
    // The icon holds copies of its own; the bitmaps go when this returns.
    ICONINFO ii{TRUE, 0, 0, maskBitmap.get(), colourBitmap.get()};
    IconHandle created(CreateIconIndirect(&ii));
    if (!created) return;
    SendMessageW(window_.get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(created.get()));
    SendMessageW(window_.get(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(created.get()));
    icon_ = std::move(created);
}

LRESULT CALLBACK Win32Platform::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self || !self->window_) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT Win32Platform::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = window_.get();
    // A preview belongs to the dialog: the pointer and the keys are its business.
    const bool takesInput = mode_ != DisplayMode::Host;
    switch (message) {
    case WM_MOUSEMOVE:
        if (takesInput)
            pending_.push_back(
                {InputKind::MouseMove, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (takesInput) pending_.push_back({InputKind::KeyDown});
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        if (takesInput) pending_.push_back({InputKind::ButtonDown});
        return 0;
    case WM_SYSCOMMAND:
        // No second saver and no monitor power-down over the show.
        if (mode_ == DisplayMode::FullScreen &&
            ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER))
            return 0;
        break;
    case WM_CLOSE:
        // The runtime ends the show and the window goes with the platform.
        pending_.push_back({InputKind::Close});
        return 0;
    case WM_ENDSESSION:
        if (wParam) pending_.push_back({InputKind::Close});
        return 0;
    case WM_DESTROY:
        // A preview's window goes with the dialog that holds it.
        pending_.push_back({InputKind::Close});
        return 0;
    case WM_TIMER:
        // A dialog that paints over its children would hide the preview
        // until the show next changes; draw it again.
        if (wParam == kRepaintTimer && parent_) InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SIZE:
        if (mode_ != DisplayMode::FullScreen && LOWORD(lParam) > 0 && HIWORD(lParam) > 0 &&
            (LOWORD(lParam) != client_.width || HIWORD(lParam) != client_.height)) {
            layOut(LOWORD(lParam), HIWORD(lParam));
            queueResized();
        }
        return 0;
    case WM_DISPLAYCHANGE:
        // A monitor came, went or changed its mode: the show covers what
        // there is now, placed again on each monitor.
        if (mode_ == DisplayMode::FullScreen) followDisplayChange();
        return 0;
    case kDpiChanged:
        // Over every monitor, the window stays where it is; only the twips
        // of the monitors change.
        if (mode_ == DisplayMode::FullScreen) followDisplayChange();
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        blit(dc, {0, 0, logical_.width, logical_.height});
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<Platform> openPlatform(const DisplayOptions& options) {
    return std::make_unique<Win32Platform>(options);
}

bool showMessageBox(std::string_view title, std::string_view text) {
    const std::wstring t = widenUtf8(title), m = widenUtf8(text);
    return MessageBoxW(nullptr, m.c_str(), t.c_str(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND) != 0;
}

}  // namespace sszek::platform::win32
