// Between the program's UTF-8 and the UTF-16 of Windows' own calls, in
// the system's code pages; the platform's Win32 back end has its own.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace sszek::runtime {

// Text in `codePage` (UTF-8 unless said) as UTF-16. An invalid or cut-off
// sequence becomes a replacement and the conversion goes on.
inline std::wstring utf16Of(std::string_view text, UINT codePage = CP_UTF8) {
    std::wstring out;
    if (text.empty()) return out;
    const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return out;
    out.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// UTF-16 as text in `codePage` (UTF-8 unless said); what that code page
// lacks becomes '?'.
inline std::string textOf(std::wstring_view utf16, UINT codePage = CP_UTF8) {
    std::string out;
    if (utf16.empty()) return out;
    const char* defaultChar = codePage == CP_UTF8 ? nullptr : "?";
    const int n = WideCharToMultiByte(codePage, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                      defaultChar, nullptr);
    if (n <= 0) return out;
    out.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(codePage, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, defaultChar, nullptr);
    return out;
}

}  // namespace sszek::runtime
