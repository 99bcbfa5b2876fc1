#include "shell/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <type_traits>

namespace sszek::shell::files {
namespace {

int errnoOfLastError() {
    switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    default: return EIO;
    }
}

}  // namespace

const int kNewFileFlags = O_BINARY | O_NOINHERIT;
const int kAppendFlags = O_BINARY | O_NOINHERIT;
const int kReadFlags = O_BINARY | O_NOINHERIT;

// The C runtime has no pread; the file is read by one thread only.
long long readAt(int fd, void* out, std::size_t size, long long offset) {
    if (::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    return ::_read(fd, out, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

// Windows' rename refuses to replace a file, which is what a new name wants.
int moveFile(const std::string& from, const std::string& to, bool replace) {
    return MoveFileExA(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) ? 0 : errnoOfLastError();
}

// Windows has no such limit.
void letFileSizeLimitFailWrites() {}

bool processRuns(long long pid) {
    struct Closer {
        void operator()(HANDLE h) const { CloseHandle(h); }
    };
    const std::unique_ptr<std::remove_pointer_t<HANDLE>, Closer> process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    return GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
}

}  // namespace sszek::shell::files
