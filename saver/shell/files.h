// What the recorder and the picture reader need of files and processes that
// each system spells its own way.
#pragma once

#include <cstddef>
#include <string>

namespace sszek::shell::files {

// Flags for ::open beyond the access mode: the bytes as they are, and no
// handle left to programs started later.
extern const int kNewFileFlags;  // a file made for writing
extern const int kAppendFlags;   // a list appended to; never through a link put in its place
extern const int kReadFlags;     // a file given by the user: neither blocking (a FIFO) nor a terminal

// Reads up to `size` bytes at `offset`, as pread: the count, 0 at the end,
// -1 with errno set.
long long readAt(int fd, void* out, std::size_t size, long long offset);

// Renames `from` to `to`, replacing a file there only if `replace`.
// Returns 0 or an errno value.
int moveFile(const std::string& from, const std::string& to, bool replace);

// A file size limit (ulimit -f) makes a write fail, to be reported, instead of
// killing the program in the middle of a frame.
void letFileSizeLimitFailWrites();

// Whether the process that wrote a passing file may still be writing it.
bool processRuns(long long pid);

}  // namespace sszek::shell::files
