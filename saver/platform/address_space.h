// The process's address space, shared between the program and the libraries
// it draws text with. GLib, fontconfig and Pango end the process (a trap or
// a crash) when an allocation or a thread of theirs cannot be had; the
// program's own blocks can fail cleanly. So under a limit (ulimit -v) every
// large block of the program's own leaves the libraries room, and it is the
// program that runs short first and says so.
#pragma once

#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace sszek::platform {

// What the libraries may still take while the show runs, beyond what they
// took at the start: font sets sorted on short-lived threads (a stack
// each), shaping and glyph caches, the PNG compressor.
inline constexpr std::size_t kLibraryHeadroom = std::size_t{8} << 20;

// Blocks from this size up each get a mapping of their own; smaller ones
// share the heap.
inline constexpr std::size_t kLargeBlock = std::size_t{256} << 10;

// Sets the C library's allocator and the libraries' threads up to take
// little of the address space: large blocks in mappings of their own, one
// heap for every thread, and small stacks for the libraries' threads.
void settleMemoryUse();

// Whether `bytes` more of the address space can be had now and still leave
// the libraries their headroom.
bool roomFor(std::size_t bytes);

// The limit on the address space in bytes, if there is one.
std::optional<std::size_t> addressSpaceLimit();

// A block that cannot be had, or only by taking the libraries' room.
class AddressSpaceShortage : public std::bad_alloc {
public:
    // `purpose`: what the block is for ("to open the font ..."); empty for
    // one of the program's own pictures or buffers.
    AddressSpaceShortage(std::size_t bytes, std::string purpose) : bytes_(bytes), purpose_(std::move(purpose)) {}
    const char* what() const noexcept override { return "not enough address space"; }
    std::size_t bytes() const { return bytes_; }
    const std::string& purpose() const { return purpose_; }

private:
    std::size_t bytes_;
    std::string purpose_;
};

// Throws AddressSpaceShortage unless roomFor(bytes).
inline void ensureRoomFor(std::size_t bytes, const std::string& purpose = {}) {
    if (!roomFor(bytes)) throw AddressSpaceShortage(bytes, purpose);
}

}  // namespace sszek::platform
