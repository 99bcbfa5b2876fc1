// Shift-JIS (code page 932) text, as the saver stores all of its strings.
// Positions count a double-byte character as one character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sszek::runtime {

// A string of Shift-JIS bytes. A distinct type so that UTF-8 never slips in.
class SjisString {
public:
    SjisString() = default;
    static SjisString fromBytes(std::string bytes) {
        SjisString s;
        s.bytes_ = std::move(bytes);
        return s;
    }
    // Converts UTF-8 (source literals, the locale's time text) to Shift-JIS.
    static SjisString fromUtf8(std::string_view utf8);

    const std::string& bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }
    std::string toUtf8() const;

    SjisString operator+(const SjisString& other) const { return fromBytes(bytes_ + other.bytes_); }
    friend bool operator==(const SjisString&, const SjisString&) = default;

private:
    std::string bytes_;
};

// True for a byte that starts a double-byte character.
inline bool isSjisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Number of characters, a double-byte character counting as one.
std::size_t sjisLength(std::string_view bytes);

// 1-based character position of `needle` in `haystack`, 0 when absent. The
// search moves character by character, so a trail byte never starts a match.
std::size_t sjisFind(std::string_view haystack, std::string_view needle);

// The first `count` characters.
std::string sjisLeft(std::string_view bytes, std::size_t count);

// Conversions through the system's code page 932 (iconv on Linux); invalid
// input becomes U+FFFD / '?', never an error.
std::string sjisToUtf8(std::string_view sjis);
std::string utf8ToSjis(std::string_view utf8);
// Text in a locale's code set (nl_langinfo(CODESET)) as UTF-8, on systems
// whose locales have one. Shift-JIS goes
// through code page 932, as the saver's own strings do; a code set iconv does
// not know keeps its ASCII and shows '?' for everything else.
std::string codesetToUtf8(std::string_view text, const char* codeset);

}  // namespace sszek::runtime
