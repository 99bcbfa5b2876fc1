// Shift-JIS and the locales' code sets through the C library's iconv.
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

// Gives null if iconv has no such conversion. Opened descriptors stay in a per-thread cache that
// owns them, under keys such as "UTF-8<CP932", so callers must not close them and no two threads
// share conversion state.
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
    // A cached descriptor may still hold state from an earlier text; this puts it back to its
    // initial state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    std::string out;
    std::vector<char> buffer(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Kept before the error check, as iconv may have converted part of the input before it
        // stopped.
        out.append(buffer.data(), dst);
        if (r == static_cast<std::size_t>(-1)) {
            // src and srcLeft already stand past what was converted, so the next pass carries on
            // with an empty buffer.
            if (errno == E2BIG) continue;
            // An invalid or cut-off sequence: show a replacement and go on.
            out.append(replacement);
            // Skipping one byte per error keeps the loop moving to its end: from UTF-8 to CP932,
            // "A\x80B" becomes "A?B".
            ++src;
            --srcLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace

std::string sjisToUtf8(std::string_view sjis) { return convert(openIconv("UTF-8", "CP932"), sjis, "\xEF\xBF\xBD"); }
std::string utf8ToSjis(std::string_view utf8) { return convert(openIconv("CP932", "UTF-8"), utf8, "?"); }

std::string codesetToUtf8(std::string_view text, const char* codeset) {
    const std::string_view name = codeset ? codeset : "";
    if (name == "UTF-8" || name == "ANSI_X3.4-1968" || name.empty()) return std::string(text);
    if (name == "SHIFT_JIS" || name == "SJIS" || name == "CP932" || name == "WINDOWS-31J") return sjisToUtf8(text);
    // Unlike openIconv this does not throw: for a code set iconv cannot open, each byte from 0x80
    // up becomes '?' below and the ASCII stays readable.
    if (iconv_t cd = tryOpenIconv("UTF-8", codeset)) return convert(cd, text, "\xEF\xBF\xBD");
    std::string ascii(text);
    for (char& c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return ascii;
}

}  // namespace sszek::runtime
