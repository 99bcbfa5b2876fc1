/*
 * Turns a window id given as text into a number, or refuses it; hostWindowIdOf does the checking
 * and parseHostWindowId turns a refusal into a usage error.
 */
#include "shell/host_window_id.h"

#include <charconv>
#include <string>

#include "shell/options.h"

namespace sszek::shell {

std::optional<std::uint64_t> hostWindowIdOf(std::string_view text, std::uint64_t largest) {
    int base = 10;
    // "0x10" is read as 16. A bare "0x" keeps its prefix and fails below, where decimal parsing
    // stops at the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars takes no sign, blank or prefix of its own, but a "-" it does.
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    // Overflow sets error; "12ab" stops early, so end falls short of the text's end.
    if (error != std::errc{} || end != text.data() + text.size() || id == 0 || id > largest) return std::nullopt;
    return id;
}

std::uint64_t parseHostWindowId(const std::string& source, std::string_view text) {
    if (const auto id = hostWindowIdOf(text)) return *id;
    usageError(source + " takes " + platform::kHostWindowIdKind + ", decimal or 0x hex, not " +
               quoted(std::string(text)));
}

}  // namespace sszek::shell
