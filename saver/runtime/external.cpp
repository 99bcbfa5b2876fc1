#include "runtime/external.h"

#include "printable.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>

#include "platform/address_space.h"
#include "platform/library_folder.h"
#endif

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace sszek::runtime {

#ifdef _WIN32
namespace {

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L"";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::string systemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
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
    handle_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!handle_)
        throw RuntimeFailure("sszek: cannot load the library " + name + ": " +
                             printable(systemMessage(GetLastError())) +
                             "; put it in the folder of the saver (with sszek.scr)");
    if (onLoad) onLoad(*this);
}

namespace {
void* findSymbol(void* handle, const std::string& name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name.c_str()));
}
}  // namespace
#else
namespace {
void* findSymbol(void* handle, const std::string& name) { return dlsym(handle, name.c_str()); }
}  // namespace

ExternalLibrary::~ExternalLibrary() {
    if (handle_) dlclose(handle_);
}

void ExternalLibrary::load() {
    if (handle_) return;
    const std::string name = fileName_.substr(fileName_.find_last_of('/') + 1);
    std::filesystem::path path;
    try {
        path = platform::libraryBesideProgram(name);
    } catch (const std::runtime_error& e) {
        throw RuntimeFailure(e.what());
    }
    // Its mappings are about as large as its file, and come out of the
    // libraries' room unless it is made first.
    std::error_code unknown;
    const auto bytes = std::filesystem::file_size(path, unknown);
    if (!unknown) platform::ensureRoomFor(static_cast<std::size_t>(bytes), "to load the library " + name);
    dlerror();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        throw RuntimeFailure("sszek: cannot load the library " + name + " (" +
                             (why ? printable(why) : "unknown error") + "); install it in " + platform::kLibraryFolder +
                             " from sszek's folder, as the package does");
    }
    if (onLoad) onLoad(*this);
}
#endif

void* ExternalLibrary::optionalSymbol(const std::string& routine) {
    load();
    // Names are matched without regard to case, as declared names are.
    std::string upper = routine, lower = routine;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const std::string& candidate : {routine, upper, lower})
        if (void* p = findSymbol(handle_, candidate)) return p;
    return nullptr;
}

void* ExternalLibrary::symbol(const std::string& routine) {
    if (void* p = optionalSymbol(routine)) return p;
    throw RuntimeFailure("sszek: the library " + fileName_ + " has no routine " + routine +
                         "; reinstall the aphorism library that belongs to this sszek");
}

}  // namespace sszek::runtime
