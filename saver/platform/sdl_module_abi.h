// What the SDL module (sszek-sdl.so) offers the program that opens it. Both
// come from one build and share the C++ library, so the table passes C++
// types; the version and the size of the options catch a module left over
// from another build before anything is called. What the two share beyond
// this (the end signals, the instance lock, the X helpers) exists once, in
// the program, which exports it to the module (see module_exports.list).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/display.h"

namespace sszek::platform {

inline constexpr const char* kSdlModuleFile = "sszek-sdl.so";
inline constexpr const char* kSdlModuleEntry = "sszek_sdl_module";
// Raise with every change to this table, to DisplayOptions or to Platform.
inline constexpr int kSdlModuleVersion = 2;

struct SdlModuleTable {
    int version = kSdlModuleVersion;
    std::size_t optionsSize = sizeof(DisplayOptions);
    // As openDisplay and showMessageBox, once a display has been chosen.
    std::unique_ptr<Platform> (*openPlatform)(const DisplayOptions& options) = nullptr;
    bool (*showMessageBox)(std::string_view title, std::string_view text) = nullptr;
};

using SdlModuleEntry = const SdlModuleTable* (*)();

}  // namespace sszek::platform
