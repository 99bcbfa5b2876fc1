/*
 * Keeps the text that Zek leaves in an 80-byte buffer through its first "。"; without one the
 * result is empty.
 */
#include "scenes/scene_engine.h"

#include <array>

namespace sszek::scenes {

runtime::SjisString keepThroughFullStop(std::string_view buffer) {
    static const std::string fullStop = runtime::utf8ToSjis("。");
    const std::size_t position = runtime::sjisFind(buffer, fullStop);
    if (position == 0) return {};
    // Positions count from 1, so position is also the number of characters to keep, full stop
    // included.
    return runtime::SjisString::fromBytes(runtime::sjisLeft(buffer, position));
}

runtime::SjisString FetchAphorism(SaverForm& f) {
    // A fresh blank buffer each time; blanks can never look like "。".
    std::array<char, 80> AphorismBuffer;
    AphorismBuffer.fill(' ');
    f.Zek(AphorismBuffer.data());
    return keepThroughFullStop(std::string_view(AphorismBuffer.data(), AphorismBuffer.size()));
}

}  // namespace sszek::scenes
