// Decoding PNG pictures with the system's own reader: Cairo's on Linux, the
// imaging component (WIC) on Windows, as Debian has no libpng or Cairo for
// MinGW. Pictures come out flattened onto black, as a screen shows them.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

namespace sszek::runtime {

// Why a reader that says nothing more gave up; the caller words the message.
enum class PngFault { ReadError, NoMemory, Undecodable };

struct PngDecodeFailure : std::runtime_error {
    PngDecodeFailure(PngFault f, const std::string& what) : std::runtime_error(what), fault(f) {}
    PngFault fault;
};

// Fills `out` with the next `length` bytes of the file; false if it cannot.
using PngBytes = std::function<bool(unsigned char* out, std::size_t length)>;

// Decodes the PNG file at `path`, already opened and checked by the caller,
// whose bytes `read` gives in order (a reader that opens files by name takes
// the path). Throws PngDecodeFailure, or std::runtime_error with a complete
// message where the reader says why.
platform::Image decodePng(const std::string& path, const PngBytes& read);

// Reads a PNG file of any size; throws std::runtime_error with a complete
// message. For files the program made itself.
platform::Image readPngFile(const std::string& path);

}  // namespace sszek::runtime
