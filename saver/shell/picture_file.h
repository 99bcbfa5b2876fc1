#pragma once

#include "platform/platform.h"

#include <string>

namespace sszek::shell {

// Reads a PNG file; throws std::runtime_error with a complete message.
platform::Image readPng(const std::string& path);

}  // namespace sszek::shell
