// The id of a host's window, however it is handed over (--window-id,
// $XSCREENSAVER_WINDOW, the Windows preview's /p): decimal or 0x
// hexadecimal and nothing else, so that "010" is ten and never eight, and
// junk is refused rather than read as some other window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/host_window_id.h"

namespace sszek::shell {

// The id, or nullopt for anything else: empty, a sign, blanks, other bases,
// 0, or more than `largest`.
std::optional<std::uint64_t> hostWindowIdOf(std::string_view text,
                                            std::uint64_t largest = platform::kLargestHostWindowId);

// The id, or a UsageError in one line naming `source`, the option or the
// variable it came from.
std::uint64_t parseHostWindowId(const std::string& source, std::string_view text);

}  // namespace sszek::shell
