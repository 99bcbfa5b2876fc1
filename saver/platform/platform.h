// The narrow interface between the form runtime and the machine: one window
// (or host window, or none), its pixels, input, the pointer, the desktop's
// pixels and the one-show-per-screen claim. Everything that touches X11,
// Wayland (or Win32) lives behind it, and nothing here names their types.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sszek::platform {

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// What the screen is: its size in pixels and how many twips one pixel is.
struct ScreenInfo {
    PixelSize size;
    double twipsPerPixelX = 15.0;
    double twipsPerPixelY = 15.0;
};

// One monitor of the surface: where it lies on the surface, in the
// surface's pixels, and how many twips one of its pixels is. Each monitor
// plays a show of its own, as if it were the screen.
struct Monitor {
    PixelRect rect;
    double twipsPerPixelX = 15.0;
    double twipsPerPixelY = 15.0;
    friend bool operator==(const Monitor&, const Monitor&) = default;
};

// A picture in memory, one 32-bit value per pixel as 0x00RRGGBB, rows packed.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool empty() const { return width <= 0 || height <= 0; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The pixels the runtime composes into: 32 bits per pixel, 0x00RRGGBB in
// native byte order (cairo's RGB24), `stride` bytes per row.
struct FrameBuffer {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

enum class InputKind {
    MouseMove,   // x, y: pixels in the surface's coordinates
    KeyDown,     // any key, modifiers alone included
    ButtonDown,  // a mouse button went down at x, y; the show ignores it, a dialog's button does not
    Close,       // the window manager, SIGTERM, SIGINT or SIGHUP asked us to end
    Resized,     // the surface changed size or its monitors changed; see screen() and monitors()
};

// The few keys a dialog answers to; every other key is Other. The show
// itself ends on any key and never looks.
enum class Key { Other, Enter, Escape, Space };

struct InputEvent {
    InputKind kind = InputKind::MouseMove;
    int x = 0;  // MouseMove and ButtonDown: pixels in the surface's coordinates
    int y = 0;
    Key key = Key::Other;  // KeyDown only
};

class Platform {
public:
    virtual ~Platform() = default;

    // Size and resolution of the surface the show is drawn on.
    virtual ScreenInfo screen() const = 0;

    // The monitors the surface covers, at least one, none overlapping
    // another, each inside the surface. A window, a host's window and a
    // recording are one monitor unless told otherwise.
    virtual std::vector<Monitor> monitors() const {
        const ScreenInfo s = screen();
        return {Monitor{{0, 0, s.size.width, s.size.height}, s.twipsPerPixelX, s.twipsPerPixelY}};
    }

    // The desktop as it looks now, read before the surface is shown; nullopt
    // where no desktop can be read.
    virtual std::optional<Image> readDesktop() = 0;

    // The desktop as it looks now, kept so that its pixels can be read once
    // the surface shows: the returned reader, called once, gives what
    // readDesktop() would have given now. Where nothing can keep it, the
    // pixels are read now.
    using DesktopReader = std::function<std::optional<Image>()>;
    virtual DesktopReader keepDesktop() {
        return [desktop = readDesktop()]() mutable { return std::move(desktop); };
    }

    // The colour the surface shows the moment it appears, before the first
    // frame reaches it (0x00RRGGBB); call before show().
    virtual void setBackground(std::uint32_t rgb) = 0;

    // Puts the surface on the screen. A pointer resting over it then produces
    // one MouseMove, as a window that appears under the pointer does.
    virtual void show() = 0;

    // The frame the runtime composes into; valid until the next Resized.
    virtual FrameBuffer frameBuffer() = 0;

    // Shows what changed inside the given rectangles of the frame buffer.
    virtual void present(std::span<const PixelRect> damage) = 0;

    // Waits for the next input event, at most `timeout` (nullopt: forever,
    // zero: only what is pending). Never polls: the real one sleeps in the
    // window system until something arrives.
    virtual std::optional<InputEvent> waitInput(std::optional<std::chrono::milliseconds> timeout) = 0;

    virtual void setPointerVisible(bool visible) = 0;

    // Claims this screen for the show for as long as the platform lives.
    // False when another copy already holds it.
    virtual bool claimSingleInstance() = 0;

    // The window's icon, for the window manager and task switchers; pixels
    // of `transparent` are see-through. A host's window keeps its own.
    virtual void setIcon(const Image& icon, std::optional<std::uint32_t> transparent) = 0;
};

// A platform with no display: a frame buffer in memory and input that tests
// (or nobody) put in. Used by the tests and by recordings. The end signals
// (endSignalCaught) arrive as a Close here too, so a recording ends cleanly.
class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(ScreenInfo screen, std::optional<Image> desktop = std::nullopt);

    ScreenInfo screen() const override { return screen_; }
    std::vector<Monitor> monitors() const override { return monitors_.empty() ? Platform::monitors() : monitors_; }
    std::optional<Image> readDesktop() override { return desktop_; }
    void setBackground(std::uint32_t rgb) override { background_ = rgb & 0xFFFFFFu; }
    void show() override;
    FrameBuffer frameBuffer() override;
    void present(std::span<const PixelRect> damage) override;
    std::optional<InputEvent> waitInput(std::optional<std::chrono::milliseconds> timeout) override;
    void setPointerVisible(bool visible) override { pointerVisible_ = visible; }
    bool claimSingleInstance() override { return true; }
    void setIcon(const Image& icon, std::optional<std::uint32_t> transparent) override {
        icon_ = icon;
        iconTransparent_ = transparent;
    }

    // Test controls.
    void pushInput(InputEvent event) { pending_.push_back(event); }
    void setRestingPointer(std::optional<InputEvent> moveOnShow) { moveOnShow_ = moveOnShow; }
    void resize(PixelSize size);
    // Empty: one monitor over the whole surface.
    void setMonitors(std::vector<Monitor> monitors) { monitors_ = std::move(monitors); }
    bool shown() const { return shown_; }
    std::optional<std::uint32_t> background() const { return background_; }
    bool pointerVisible() const { return pointerVisible_; }
    int presentCount() const { return presentCount_; }
    const std::vector<PixelRect>& lastDamage() const { return lastDamage_; }
    const Image& icon() const { return icon_; }
    std::optional<std::uint32_t> iconTransparent() const { return iconTransparent_; }
    // The frame as last presented, 0x00RRGGBB.
    std::uint32_t pixel(int x, int y) const;
    Image snapshot() const;

private:
    ScreenInfo screen_;
    std::vector<Monitor> monitors_;
    std::optional<Image> desktop_;
    std::vector<std::uint32_t> frame_;
    std::vector<InputEvent> pending_;
    std::optional<InputEvent> moveOnShow_;
    std::vector<PixelRect> lastDamage_;
    Image icon_;
    std::optional<std::uint32_t> iconTransparent_;
    std::optional<std::uint32_t> background_;
    bool shown_ = false;
    bool pointerVisible_ = true;
    int presentCount_ = 0;
};

}  // namespace sszek::platform
