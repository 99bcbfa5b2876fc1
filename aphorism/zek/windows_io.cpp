/*
 * Does for the Windows program what dlopen, iconv and /proc/self/exe do elsewhere: it finds the
 * program, loads the library, converts its text and writes lines. Text passes through UTF-16 in
 * widen, on the way to UTF-8 and again on the way to a console window. Failures are handed back as
 * an error code, a stored message, an empty optional or false, so that main.cpp does the
 * reporting.
 */
#include "windows_io.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

namespace zek::cli {
namespace {

// Windows allocates the text, hence LocalFree. Line breaks and the final full stop are removed so
// the message can sit inside a longer sentence.
std::string systemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n ? std::string(text, n) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    for (char& c : message)
        if (c == '\r' || c == '\n') c = ' ';
    while (!message.empty() && (message.back() == ' ' || message.back() == '.')) message.pop_back();
    return message;
}

// The first call measures, the second converts. An empty result means either empty input or
// failure, so a caller that must tell them apart checks the input first, as convert does.
std::wstring widen(std::string_view text, UINT codePage, DWORD flags) {
    if (text.empty()) return L"";
    const int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return L"";
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// Standard output when it is a console window, else nullptr.
HANDLE consoleOutput() {
    // Looked up once and kept. GetConsoleMode fails for a file or pipe, which gives nullptr.
    static const HANDLE console = [] {
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        return out != INVALID_HANDLE_VALUE && out != nullptr && GetConsoleMode(out, &mode) ? out : nullptr;
    }();
    return console;
}

}  // namespace

void binaryStdout() { _setmode(_fileno(stdout), _O_BINARY); }

std::filesystem::path programPath(std::error_code& error) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
            return {};
        }
        // A result equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 and so on, until the path fits.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

Library::Library(const wchar_t* file) {
    module_ = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module_) error_ = systemMessage(GetLastError());
}

Library::~Library() {
    if (module_) FreeLibrary(module_);
}

void* Library::symbol(const char* name) const { return reinterpret_cast<void*>(GetProcAddress(module_, name)); }

std::optional<std::string> ShiftJisToUtf8::convert(std::string_view in) {
    if (in.empty()) return std::string();
    const std::wstring wide = widen(in, 932, MB_ERR_INVALID_CHARS);
    if (wide.empty()) return std::nullopt;
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

bool writeLine(std::string_view text, bool raw) {
    HANDLE console = raw ? nullptr : consoleOutput();
    if (!console) {
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::putc('\n', stdout) != EOF;
    }
    // Console windows show UTF-16; bytes in any code page would be mojibake.
    const std::wstring wide = widen(text, CP_UTF8, 0) + L"\n";
    DWORD written = 0;
    // WriteConsoleW does not set errno, which run passes to outputFailed, so a value is supplied
    // here.
    if (!WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
        errno = EIO;
        return false;
    }
    return true;
}

}  // namespace zek::cli
