// The helpers of support.h for the Windows build: Shift-JIS through code
// page 932, the DLL through LoadLibraryExW and zek.exe through CreateProcessW.
// Included by support.h.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zek::test {

// Gives the Windows tests text conversion, DLL loading and process running. Text passes through
// UTF-16: widen decodes bytes strictly, narrow encodes them for a code page, and toSjis chains the
// two. Library owns a module handle, so the entry points it hands out hold only while it lives.
// run joins its arguments into one quoted command line, changes the parent's environment just
// around CreateProcessW, waits for the child and reads its output back from files.
inline const std::filesystem::path kBuiltLibrary = SSZEK_BIN_DIR "/" ZEK_LIBRARY_FILE;
inline const std::filesystem::path kBuiltZek = SSZEK_BIN_DIR "/zek.exe";

inline std::wstring widen(std::string_view text, UINT codePage) {
    // MultiByteToWideChar fails on a length of zero, so without this an empty argument would throw
    // below.
    if (text.empty()) return L"";
    const int n =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // The measuring call also validates: MB_ERR_INVALID_CHARS makes it return 0 on malformed
    // input, so the second call can go without the flag.
    if (n <= 0) throw std::runtime_error("not valid in code page " + std::to_string(codePage));
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

inline std::string narrow(std::wstring_view wide, UINT codePage) {
    if (wide.empty()) return "";
    BOOL lossy = FALSE;
    // For CP_UTF8 the API demands a null pointer here and fails otherwise.
    BOOL* lossyFlag = codePage == CP_UTF8 ? nullptr : &lossy;
    const int n =
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, lossyFlag);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, lossyFlag);
    // The flag is set when a character was replaced by the code page's default one. Throwing keeps
    // such a substitute out of a test's expected bytes.
    if (lossy) throw std::runtime_error("not convertible to code page " + std::to_string(codePage));
    return out;
}

// For example, the six UTF-8 bytes of 宇宙 become two UTF-16 units and then four bytes.
inline std::string toSjis(std::string_view utf8) { return narrow(widen(utf8, CP_UTF8), 932); }

class Library {
public:
    // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR needs a full path, hence absolute(). The two flags limit
    // the search for the DLL's own dependencies to its directory and System32, leaving out PATH
    // and the current directory.
    explicit Library(const std::filesystem::path& file)
        : handle_(LoadLibraryExW(std::filesystem::absolute(file).wstring().c_str(), nullptr,
                                 LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        if (!handle_) throw std::runtime_error("LoadLibraryExW failed: error " + std::to_string(GetLastError()));
    }
    // Function must match the export's real signature, since the cast checks nothing.
    template <typename Function>
    Function get(const char* name) const {
        FARPROC symbol = GetProcAddress(handle_.get(), name);
        if (!symbol) throw std::runtime_error(std::string("GetProcAddress: ") + name);
        return reinterpret_cast<Function>(reinterpret_cast<void*>(symbol));
    }
    zek_proc zek() const { return get<zek_proc>("ZEK"); }
    zekseed_proc zekseed() const { return get<zekseed_proc>("ZEKSEED"); }
    HMODULE module() const { return handle_.get(); }

private:
    struct Close {
        void operator()(HMODULE handle) const { FreeLibrary(handle); }
    };
    // HMODULE is itself a pointer, so its pointee type makes unique_ptr store an HMODULE. A null
    // handle is not passed to Close, and Library can be moved but not copied.
    std::unique_ptr<std::remove_pointer_t<HMODULE>, Close> handle_;
};

// One argument as the C runtime's command-line parser reads it back.
inline std::wstring quoted(const std::wstring& arg) {
    // An empty argument has to be quoted too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote. One backslash and a quote become three
        // backslashes and the quote; before another character the count stays as it was.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote follows, so trailing backslashes are doubled to keep it from being read as
    // an escaped one.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// Runs program with args, its output in files; env pairs with no value unset
// the variable for the child.
inline Outcome run(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const Environment& env = {}, const std::optional<std::filesystem::path>& cwd = std::nullopt) {
    TempDir capture;
    const auto outFile = capture.path() / "out";
    const auto errFile = capture.path() / "err";
    // TRUE makes the two file handles inheritable; the child gets them because CreateProcessW is
    // also told to inherit handles.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    auto openForChild = [&](const std::filesystem::path& file) {
        HANDLE h = CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a capture file");
        return h;
    };
    HANDLE out = openForChild(outFile);
    HANDLE err = openForChild(errFile);

    const std::wstring exe = std::filesystem::absolute(program).wstring();
    std::wstring command = quoted(exe);
    for (const auto& a : args) command += L" " + quoted(widen(a, CP_UTF8));

    // The child copies the parent's environment, so the changes are made there and undone after
    // the start. An empty optional records that a variable was unset, which differs from empty.
    // Calls must not overlap in several threads.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const auto& [name, value] : env) {
        const char* old = std::getenv(name.c_str());
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::wstring directory = cwd ? std::filesystem::absolute(*cwd).wstring() : L"";
    // CreateProcessW may write into the command line, so it gets a mutable buffer.
    const BOOL started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        cwd ? directory.c_str() : nullptr, &startup, &process);
    for (const auto& [name, value] : saved) SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) throw std::runtime_error("CreateProcessW failed: error " + std::to_string(GetLastError()));
    // The output goes to files, not pipes, so a talkative child cannot block on a full pipe during
    // this wait.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    Outcome outcome;
    // A crash code turns negative: 0xC0000005 becomes -1073741819.
    outcome.status = static_cast<int>(code);
    outcome.out = readFile(outFile);
    outcome.err = readFile(errFile);
    return outcome;
}

}  // namespace zek::test
