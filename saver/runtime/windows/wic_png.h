// Reading PNG files on Windows through the system's imaging component
// (WIC), as Debian has no libpng or Cairo for MinGW.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>

namespace sszek::shell {

// Reads a PNG file flattened onto black; throws std::runtime_error with a
// complete message.
platform::Image readPngFile(const std::string& path);

}  // namespace sszek::shell
