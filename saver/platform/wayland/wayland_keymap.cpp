/*
 * Finds the dialog's keys by searching the text of an XKB keymap, in two passes. The symbols
 * section gives the names of the keys whose first symbol matters, then the keycodes section gives
 * those names their numbers, less XKB's offset. Text that does not parse yields fewer entries and
 * no error. A fixed table of Linux codes serves when no keymap was read.
 */
#include "platform/wayland/wayland_keymap.h"

#include <cctype>
#include <optional>
#include <string>

namespace sszek::platform::wayland {
namespace {

// linux/input-event-codes.h, the few a dialog needs.
constexpr std::uint32_t kKeyEsc = 1;
constexpr std::uint32_t kKeyEnter = 28;
constexpr std::uint32_t kKeySpace = 57;
constexpr std::uint32_t kKeyKeypadEnter = 96;
// XKB numbers its keycodes from Linux's plus 8.
constexpr std::uint32_t kXkbOffset = 8;

// Symbols are matched whole and by case. No value keeps a key out of the table, which the key
// handler then reads as Other.
std::optional<Key> keyOfSymbol(std::string_view symbol) {
    if (symbol == "Return" || symbol == "KP_Enter") return Key::Enter;
    if (symbol == "Escape") return Key::Escape;
    if (symbol == "space") return Key::Space;
    return std::nullopt;
}

// The section `name` ("xkb_keycodes") of the keymap: from its name to the
// brace that closes it.
std::string_view section(std::string_view keymap, std::string_view name) {
    const auto start = keymap.find(name);
    if (start == std::string_view::npos) return {};
    const auto open = keymap.find('{', start);
    if (open == std::string_view::npos) return {};
    // Each key in the symbols section has braces of its own, so the section ends only where the
    // depth is back to 0: "{ a { b } c }" counts 1, 2, 1, 0.
    int depth = 0;
    for (std::size_t i = open; i < keymap.size(); ++i) {
        if (keymap[i] == '{') ++depth;
        if (keymap[i] == '}' && --depth == 0) return keymap.substr(open + 1, i - open - 1);
    }
    // A section that is never closed runs to the end of the text.
    return keymap.substr(open + 1);
}

bool symbolChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::unordered_map<std::uint32_t, Key> dialogKeys(std::string_view keymap) {
    // The symbols first: the names of the keys that matter, `key <RTRN> {
    // [ Return ] };` or `key <K1> { symbols[Group1] = [ Return ] };`.
    std::unordered_map<std::string, Key> named;
    const std::string_view symbols = section(keymap, "xkb_symbols");
    for (std::size_t at = symbols.find("key <"); at != std::string_view::npos; at = symbols.find("key <", at + 1)) {
        const auto nameEnd = symbols.find('>', at);
        const auto end = symbols.find("};", at);
        // The list of symbols, not the index of `symbols[Group1]`.
        auto bracket = symbols.find('[', at);
        // A bracket right behind a name character is an index: in "symbols[Group1] = [ Return ]"
        // the first follows an "s" and is passed over, the second follows a space and opens the
        // list.
        while (bracket != std::string_view::npos && bracket < end && bracket > 0 && symbolChar(symbols[bracket - 1]))
            bracket = symbols.find('[', bracket + 1);
        // A bracket beyond this key's end belongs to a later key, so a key without a list of its
        // own is skipped.
        if (nameEnd == std::string_view::npos || bracket == std::string_view::npos || bracket > end) continue;
        std::size_t s = bracket + 1;
        while (s < symbols.size() && std::isspace(static_cast<unsigned char>(symbols[s]))) ++s;
        std::size_t e = s;
        while (e < symbols.size() && symbolChar(symbols[e])) ++e;
        // The 5 is the length of "key <". With a name listed twice, emplace keeps the first.
        if (auto key = keyOfSymbol(symbols.substr(s, e - s)))
            named.emplace(std::string(symbols.substr(at + 5, nameEnd - at - 5)), *key);
    }
    // Then their codes: `<RTRN> = 36;`.
    std::unordered_map<std::uint32_t, Key> keys;
    const std::string_view codes = section(keymap, "xkb_keycodes");
    for (std::size_t at = codes.find('<'); at != std::string_view::npos; at = codes.find('<', at + 1)) {
        const auto nameEnd = codes.find('>', at);
        if (nameEnd == std::string_view::npos) break;
        const auto found = named.find(std::string(codes.substr(at + 1, nameEnd - at - 1)));
        if (found == named.end()) continue;
        std::size_t i = nameEnd + 1;
        while (i < codes.size() && std::isspace(static_cast<unsigned char>(codes[i]))) ++i;
        // Passes over a name that is only referred to, such as the right side of an alias.
        if (i >= codes.size() || codes[i] != '=') continue;
        ++i;
        while (i < codes.size() && std::isspace(static_cast<unsigned char>(codes[i]))) ++i;
        std::uint32_t code = 0;
        bool digits = false;
        for (; i < codes.size() && std::isdigit(static_cast<unsigned char>(codes[i])); ++i) {
            code = code * 10 + static_cast<std::uint32_t>(codes[i] - '0');
            digits = true;
        }
        // An alias to another name has no digits after its "=" and is left out. Codes below 8
        // would wrap around in the subtraction; 36 becomes 28, Linux's Enter.
        if (digits && code >= kXkbOffset) keys[code - kXkbOffset] = found->second;
    }
    return keys;
}

// Only right for a keyboard that uses Linux's own codes, hence second choice to the keymap's
// table.
Key keyFromEvdev(std::uint32_t code) {
    switch (code) {
    case kKeyEnter:
    case kKeyKeypadEnter: return Key::Enter;
    case kKeyEsc: return Key::Escape;
    case kKeySpace: return Key::Space;
    default: return Key::Other;
    }
}

}  // namespace sszek::platform::wayland
