// What zek needs from Windows: its own location, the library by full path,
// Shift-JIS to UTF-8 through the system's code page 932, and output that is
// UTF-8 in files and pipes but Unicode text on a console.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zek::cli {

// Standard output in binary mode, so no line feed becomes CR LF.
void binaryStdout();

// The running program's file.
std::filesystem::path programPath(std::error_code& error);

class Library {
public:
    // Loads the file by its full path: neither the current directory nor PATH
    // is searched, and the library's own imports come from its folder and the
    // system folder.
    explicit Library(const wchar_t* file);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return module_ != nullptr; }
    const std::string& error() const { return error_; }
    void* symbol(const char* name) const;

private:
    HMODULE module_ = nullptr;
    std::string error_;
};

class ShiftJisToUtf8 {
public:
    bool valid() const { return true; }
    // Empty when the bytes are not Shift-JIS.
    std::optional<std::string> convert(std::string_view in);
};

// Writes the text and a line feed; on a console as Unicode, unless raw (the
// library's own bytes, written as they are).
bool writeLine(std::string_view text, bool raw);

}  // namespace zek::cli
