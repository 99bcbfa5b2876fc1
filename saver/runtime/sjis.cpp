/*
 * Walks Shift-JIS bytes a character at a time: a lead byte with a byte after it steps two,
 * anything else one. A lead byte that ends the text therefore counts as one character, and the
 * index never passes the end.
 */
#include "runtime/sjis.h"

namespace sszek::runtime {

SjisString SjisString::fromUtf8(std::string_view utf8) { return fromBytes(utf8ToSjis(utf8)); }
std::string SjisString::toUtf8() const { return sjisToUtf8(bytes_); }

std::size_t sjisLength(std::string_view bytes) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes.size(); ++count)
        i += (isSjisLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
    return count;
}

std::size_t sjisFind(std::string_view haystack, std::string_view needle) {
    std::size_t position = 1;
    for (std::size_t i = 0; i < haystack.size(); ++position) {
        // An empty needle would match at once, so it is ruled out and gives 0.
        if (haystack.substr(i, needle.size()) == needle && !needle.empty()) return position;
        i += (isSjisLeadByte(static_cast<unsigned char>(haystack[i])) && i + 1 < haystack.size()) ? 2 : 1;
    }
    return 0;
}

std::string sjisLeft(std::string_view bytes, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < bytes.size(); ++n)
        i += (isSjisLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
    return std::string(bytes.substr(0, i));
}

}  // namespace sszek::runtime
