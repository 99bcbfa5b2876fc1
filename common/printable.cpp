#include "printable.h"

#include <cstdint>

namespace sszek {
namespace {

// The length of the well-formed UTF-8 character at the start of `s` and its
// code point, or 0: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8Character(std::string_view s, char32_t& codePoint) {
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t lowest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, lowest = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, lowest = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, lowest = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = codePoint << 6 | (byte(i) & 0x3F);
    }
    if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

// Characters that are well formed but change how the rest of the line is
// shown, or end it.
bool shapesTheLine(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void escape(std::string& out, unsigned char c) {
    switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

}  // namespace

std::string printable(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto c = static_cast<unsigned char>(bytes[0]);
        char32_t codePoint = 0;
        std::size_t used = c >= 0x80 ? utf8Character(bytes, codePoint) : 0;
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            used = 1;
        } else if (used == 0) {
            // A control byte, or a byte that begins no whole character: the
            // next byte starts afresh.
            escape(out, c);
            used = 1;
        } else if (shapesTheLine(codePoint)) {
            for (std::size_t i = 0; i < used; ++i) escape(out, static_cast<unsigned char>(bytes[i]));
        } else {
            out.append(bytes.substr(0, used));
        }
        bytes.remove_prefix(used);
    }
    return out;
}

}  // namespace sszek
