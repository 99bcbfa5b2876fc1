/*
 * Turns the seat's pointer and keyboard events into InputEvents on a queue that the owner lends.
 * The seat's capability callback creates and drops the two devices, and their listeners get the
 * SeatInput back as user data. Pointer events are tied to one of our surfaces on enter, and from
 * then on their coordinates are scaled and shifted into the shared frame. Key presses are looked
 * up in the table read from the keymap, or in fixed Linux codes while there is none. The handlers
 * run inside Wayland dispatch, so they only record state and queue events.
 */
#include "platform/wayland/wayland_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>

#include "platform/wayland/wayland_surface.h"

namespace sszek::platform::wayland {
namespace {

SeatInput& of(void* data) { return *static_cast<SeatInput*>(data); }

}  // namespace

// The axis and frame handlers do nothing but must be there: libwayland aborts the client when an
// event arrives whose listener slot is null.
struct PointerEvents {
    static void enter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                      wl_fixed_t y) {
        SeatInput& in = of(data);
        // Set before framePlace runs, which needs it for the scale and origin. A surface that is
        // not ours leaves it null, and the motions and presses that follow are dropped.
        in.under_ = in.find_(surface);
        if (!in.under_) return;
        // Every enter: the compositor shows its own cursor otherwise.
        if (in.hidden_) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
        // Where it rests as the surface appears under it counts as a move.
        if (auto p = in.framePlace(x, y)) in.queueMove(p->first, p->second);
    }
    static void leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) { of(data).under_ = nullptr; }
    static void motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        SeatInput& in = of(data);
        if (auto p = in.framePlace(x, y)) in.queueMove(p->first, p->second);
    }
    static void button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
        SeatInput& in = of(data);
        if (state != WL_POINTER_BUTTON_STATE_PRESSED || !in.under_) return;
        // The last place is converted again, so a press lands right even when the surface's scale
        // or origin changed since the last motion.
        if (auto p = in.framePlace(in.lastX_, in.lastY_))
            in.queue_.push_back(InputEvent{InputKind::ButtonDown, p->first, p->second});
    }
    static void axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    static void frame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, std::uint32_t) {}
    static void axisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void axisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    static void axisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    static constexpr wl_pointer_listener listener{enter, leave,      motion,   button,       axis,
                                                  frame, axisSource, axisStop, axisDiscrete, axisValue120};
};

struct KeyboardEvents {
    static void keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
        SeatInput& in = of(data);
        // Dropped first, so that an unknown format or a failed mapping falls back to Linux's codes
        // and not to the previous keymap's table.
        in.keys_.reset();
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
            // Private: the compositor shares one copy with every client.
            void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (text != MAP_FAILED) {
                // The table holds codes and Key values and nothing that points into the text, so
                // the mapping can go at once.
                in.keys_ = dialogKeys(std::string_view(static_cast<const char*>(text), size));
                ::munmap(text, size);
            }
        }
        ::close(fd);
    }
    static void enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
    static void leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
    static void key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
        if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
        SeatInput& in = of(data);
        Key k = keyFromEvdev(key);
        // A table that was read has the last word: a code missing from it is Other, whatever Linux
        // calls it. If the keymap puts Return on code 1, that key is Enter here, though
        // keyFromEvdev(1) says Escape.
        if (in.keys_) {
            const auto found = in.keys_->find(key);
            k = found == in.keys_->end() ? Key::Other : found->second;
        }
        in.queue_.push_back(InputEvent{InputKind::KeyDown, 0, 0, k});
    }
    static void modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t) {}
    static void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
    static constexpr wl_keyboard_listener listener{keymap, enter, leave, key, modifiers, repeatInfo};
};

// The connection and the queue are kept by reference and must outlive this object.
SeatInput::SeatInput(Connection& connection, std::function<Surface*(wl_surface*)> find, std::deque<InputEvent>& queue)
    : connection_(connection), find_(std::move(find)), queue_(queue) {
    connection_.onSeatCapabilities([this](std::uint32_t caps) { capabilities(caps); });
}

SeatInput::~SeatInput() {
    // The callback captures this, so it goes before anything else is taken apart.
    connection_.onSeatCapabilities(nullptr);
    pointer_.reset();
    keyboard_.reset();
}

// Compares what the seat offers with what we hold, so a repeated report neither makes a second
// device nor drops one twice. A missing seat counts as both gone.
void SeatInput::capabilities(std::uint32_t caps) {
    wl_seat* seat = connection_.globals().seat.get();
    const bool pointer = seat && (caps & WL_SEAT_CAPABILITY_POINTER);
    const bool keyboard = seat && (caps & WL_SEAT_CAPABILITY_KEYBOARD);
    if (pointer && !pointer_) {
        pointer_.reset(wl_seat_get_pointer(seat));
        wl_pointer_add_listener(pointer_.get(), &PointerEvents::listener, this);
    } else if (!pointer && pointer_) {
        pointer_.reset();
        // No leave can arrive through the destroyed pointer, so the surface is let go here.
        under_ = nullptr;
    }
    if (keyboard && !keyboard_) {
        keyboard_.reset(wl_seat_get_keyboard(seat));
        wl_keyboard_add_listener(keyboard_.get(), &KeyboardEvents::listener, this);
    } else if (!keyboard && keyboard_) {
        keyboard_.reset();
    }
}

std::optional<std::pair<int, int>> SeatInput::framePlace(wl_fixed_t x, wl_fixed_t y) {
    lastX_ = x;
    lastY_ = y;
    if (!under_) return std::nullopt;
    const double scale = under_->scale();
    const int fx = static_cast<int>(std::floor(wl_fixed_to_double(x) * scale)) + under_->originX();
    const int fy = static_cast<int>(std::floor(wl_fixed_to_double(y) * scale)) + under_->originY();
    return std::make_pair(fx, fy);
}

void SeatInput::queueMove(int x, int y) {
    // The move on show and the enter of a surface that came up under the
    // pointer report the same place.
    if (lastMove_ && lastMove_->first == x && lastMove_->second == y) return;
    lastMove_ = std::make_pair(x, y);
    queue_.push_back(InputEvent{InputKind::MouseMove, x, y});
}

// Must run before the surface is destroyed: under_ is a plain pointer that framePlace follows.
void SeatInput::forget(const Surface* surface) {
    if (under_ == surface) under_ = nullptr;
}

}  // namespace sszek::platform::wayland
