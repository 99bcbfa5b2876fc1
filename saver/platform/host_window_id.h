// How wide the id of a host's window is on this system: an X resource id has
// 29 bits, a Windows window handle is a pointer.
#pragma once

#include <cstdint>

namespace sszek::platform {

#ifdef _WIN32
inline constexpr std::uint64_t kLargestHostWindowId = UINTPTR_MAX;
inline constexpr char kHostWindowIdKind[] = "a window handle";
#else
inline constexpr std::uint64_t kLargestHostWindowId = 0x1FFFFFFF;
inline constexpr char kHostWindowIdKind[] = "an X window id";
#endif

}  // namespace sszek::platform
