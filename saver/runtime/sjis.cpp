#include "runtime/sjis.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

namespace sszek::runtime {
namespace {

#ifdef _WIN32
// The system's own code page 932 tables. An invalid or cut-off sequence
// shows a replacement and the conversion goes on, as with iconv.
std::wstring widen(std::string_view in, UINT codePage) {
    std::wstring out;
    if (in.empty()) return out;
    const int n = MultiByteToWideChar(codePage, 0, in.data(), static_cast<int>(in.size()), nullptr, 0);
    out.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(codePage, 0, in.data(), static_cast<int>(in.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& in, UINT codePage) {
    std::string out;
    if (in.empty()) return out;
    const char* defaultChar = codePage == CP_UTF8 ? nullptr : "?";
    const int n = WideCharToMultiByte(codePage, 0, in.data(), static_cast<int>(in.size()), nullptr, 0, defaultChar,
                                      nullptr);
    out.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(codePage, 0, in.data(), static_cast<int>(in.size()), out.data(), n, defaultChar, nullptr);
    return out;
}
#else
struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

iconv_t tryOpenIconv(const char* to, const char* from) {
    thread_local std::vector<std::pair<std::string, IconvHandle>> cache;
    std::string key = std::string(to) + "<" + from;
    for (auto& [k, h] : cache)
        if (k == key) return static_cast<iconv_t>(h.get());
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    cache.emplace_back(key, IconvHandle(cd));
    return cd;
}

iconv_t openIconv(const char* to, const char* from) {
    if (iconv_t cd = tryOpenIconv(to, from)) return cd;
    throw std::runtime_error(std::string("sszek: iconv cannot convert ") + from + " to " + to +
                             "; install the C library's code pages (package libc-bin)");
}

std::string convert(iconv_t cd, std::string_view in, std::string_view replacement) {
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
#endif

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

#ifdef _WIN32
std::string sjisToUtf8(std::string_view sjis) { return narrow(widen(sjis, 932), CP_UTF8); }
std::string utf8ToSjis(std::string_view utf8) { return narrow(widen(utf8, CP_UTF8), 932); }
#else
std::string sjisToUtf8(std::string_view sjis) { return convert(openIconv("UTF-8", "CP932"), sjis, "\xEF\xBF\xBD"); }
std::string utf8ToSjis(std::string_view utf8) { return convert(openIconv("CP932", "UTF-8"), utf8, "?"); }

std::string codesetToUtf8(std::string_view text, const char* codeset) {
    const std::string_view name = codeset ? codeset : "";
    if (name == "UTF-8" || name == "ANSI_X3.4-1968" || name.empty()) return std::string(text);
    if (name == "SHIFT_JIS" || name == "SJIS" || name == "CP932" || name == "WINDOWS-31J") return sjisToUtf8(text);
    if (iconv_t cd = tryOpenIconv("UTF-8", codeset)) return convert(cd, text, "\xEF\xBF\xBD");
    std::string ascii(text);
    for (char& c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return ascii;
}
#endif

}  // namespace sszek::runtime
