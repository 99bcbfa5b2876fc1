// The seat's pointer and keyboard turned into the runtime's input: moves and
// buttons in the frame's pixels, keys as they go down. The pointer is hidden
// over our surfaces on every enter.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/platform.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_handles.h"
#include "platform/wayland/wayland_keymap.h"

namespace sszek::platform::wayland {

class Surface;

class SeatInput {
public:
    // `find` gives our surface behind a wl_surface (nullptr: not ours).
    SeatInput(Connection& connection, std::function<Surface*(wl_surface*)> find, std::deque<InputEvent>& queue);
    ~SeatInput();
    SeatInput(const SeatInput&) = delete;
    SeatInput& operator=(const SeatInput&) = delete;

    void setPointerHidden(bool hidden) { hidden_ = hidden; }
    // The pointer's place, reported only when it differs from the last one.
    void queueMove(int x, int y);
    // A surface that goes away is no longer under the pointer.
    void forget(const Surface* surface);

private:
    friend struct PointerEvents;
    friend struct KeyboardEvents;
    void capabilities(std::uint32_t caps);
    std::optional<std::pair<int, int>> framePlace(wl_fixed_t x, wl_fixed_t y);

    Connection& connection_;
    std::function<Surface*(wl_surface*)> find_;
    std::deque<InputEvent>& queue_;
    WlPtr<wl_pointer> pointer_;
    WlPtr<wl_keyboard> keyboard_;
    Surface* under_ = nullptr;
    wl_fixed_t lastX_ = 0;
    wl_fixed_t lastY_ = 0;
    std::optional<std::pair<int, int>> lastMove_;
    // The keyboard's keymap's keys a dialog answers to; none read: Linux's codes.
    std::optional<std::unordered_map<std::uint32_t, Key>> keys_;
    bool hidden_ = true;
};

}  // namespace sszek::platform::wayland
