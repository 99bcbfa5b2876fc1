/*
 * Builds the message clause by clause from the options, the exception's real type and the address
 * space limit, so clauses without data drop out.
 */
#include "shell/out_of_memory.h"

#include "platform/address_space.h"

#include <cstdio>

namespace sszek::shell {
namespace {

// Counts 1 << 20 bytes to the megabyte: 1572864 bytes read "1.5 MB".
std::string megabytes(std::size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

std::string sizeText(platform::PixelSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

std::string outOfMemoryMessage(const Options& options, const std::bad_alloc& failure) {
    const bool recording = options.mode == RunMode::Record;
    std::string line = "sszek: out of memory while ";
    line += recording ? "recording at " + sizeText(options.recordSize) : std::string("playing the show");
    // The cast gives null for a plain std::bad_alloc, which carries no size, and the clause is
    // left out.
    if (const auto* shortage = dynamic_cast<const platform::AddressSpaceShortage*>(&failure)) {
        line += ": cannot get " + megabytes(shortage->bytes()) + " more " +
                (shortage->purpose().empty() ? std::string("for the show's pictures") : shortage->purpose());
        line += " and keep " + megabytes(platform::kLibraryHeadroom) + " for the text libraries";
    }
    const auto limit = platform::addressSpaceLimit();
    if (limit) line += " (the address space is limited to " + megabytes(*limit) + ", ulimit -v)";
    // With a limit set, freeing memory elsewhere would not help, so the advice differs.
    line += limit ? "; raise the limit" : "; free some memory";
    if (recording) line += ", or record at a smaller --size";
    return line;
}

}  // namespace sszek::shell
