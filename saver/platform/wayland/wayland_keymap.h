// Which keys of a keyboard's keymap a dialog answers to. The codes of a
// physical keyboard are Linux's input codes, but a virtual keyboard (an
// on-screen one, a test's) brings a keymap of its own in which any code may
// be any key: the few keys a dialog needs are looked up in the keymap's
// text, with no keyboard library for four names.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "platform/platform.h"

namespace sszek::platform::wayland {

// The key behind each wl_keyboard code (the keymap's keycode - 8) whose
// first symbol is Return, KP_Enter, Escape or space, from an XKB keymap in
// text form. Empty when the text names none of them.
std::unordered_map<std::uint32_t, Key> dialogKeys(std::string_view keymap);

// The Key of a Linux input code on the usual keymap (no keymap read).
Key keyFromEvdev(std::uint32_t code);

}  // namespace sszek::platform::wayland
