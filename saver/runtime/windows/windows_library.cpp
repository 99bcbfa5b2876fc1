// The aphorism library through LoadLibrary, from the saver's own folder.
#include "printable.h"
#include "runtime/external.h"
#include "runtime/library_symbol.h"

#include <windows.h>

namespace sszek::runtime {

namespace {

// Folder of the running executable, with its trailing separator so that a file name can be
// appended directly; empty when the system gives no path.
std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L"";
        // A path that does not fit is cut off and n equals the buffer size, so only a smaller n
        // means a whole path. Otherwise the buffer doubles, 260 to 520 and so on, and the call is
        // repeated.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// The system allocates the text, hence LocalFree. Closing full stops and line ends are stripped
// because load() continues the sentence after it.
std::string systemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n ? std::string(text, n) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

}  // namespace

ExternalLibrary::~ExternalLibrary() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

void ExternalLibrary::load() {
    if (handle_) return;
    // The library from the saver's own folder, by its full path: neither the
    // current directory nor PATH is searched.
    const std::string name = fileName_.substr(fileName_.find_last_of("/\\") + 1);
    const std::wstring path = programFolder() + std::wstring(name.begin(), name.end());
    // These flags need a full path; the library's own dependencies are then looked up in its
    // folder and in System32.
    handle_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!handle_)
        throw RuntimeFailure("sszek: cannot load the library " + name + ": " +
                             printable(systemMessage(GetLastError())) +
                             "; put it in the folder of the saver (with sszek.scr)");
    // Runs after handle_ is set, so the callback gets a loaded library; a repeated load() returns
    // early and does not call it again.
    if (onLoad) onLoad(*this);
}

void* findSymbol(void* handle, const std::string& name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name.c_str()));
}

}  // namespace sszek::runtime
