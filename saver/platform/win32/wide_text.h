// UTF-8, as the program keeps its text, to the UTF-16 that Windows' own
// calls take.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace sszek::platform::win32 {

inline std::wstring widenUtf8(std::string_view utf8) {
    if (utf8.empty()) return L"";
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

}  // namespace sszek::platform::win32
