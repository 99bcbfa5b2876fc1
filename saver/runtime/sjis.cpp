#include "runtime/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

namespace sszek::runtime {
namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle openIconv(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("sszek: iconv cannot convert ") + from + " to " + to +
                                 "; install the C library's code pages (package libc-bin)");
    return IconvHandle(cd);
}

std::string convert(const char* to, const char* from, std::string_view in, std::string_view replacement) {
    thread_local std::vector<std::pair<std::string, IconvHandle>> cache;
    std::string key = std::string(to) + "<" + from;
    iconv_t cd = nullptr;
    for (auto& [k, h] : cache)
        if (k == key) cd = static_cast<iconv_t>(h.get());
    if (!cd) {
        cache.emplace_back(key, openIconv(to, from));
        cd = static_cast<iconv_t>(cache.back().second.get());
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    std::string out;
    std::vector<char> buffer(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), dst);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // An invalid or cut-off sequence: show a replacement and go on.
            out.append(replacement);
            ++src;
            --srcLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace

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

std::string sjisToUtf8(std::string_view sjis) { return convert("UTF-8", "CP932", sjis, "\xEF\xBF\xBD"); }
std::string utf8ToSjis(std::string_view utf8) { return convert("CP932", "UTF-8", utf8, "?"); }

}  // namespace sszek::runtime
