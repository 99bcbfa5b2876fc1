#include "core.h"

#include <cstdlib>
#include <cstring>

namespace zek {

namespace {

template <std::size_t Bytes>
void move(char* to, const char* from) {
    std::memcpy(to, from, Bytes);
}

}  // namespace

std::size_t compose(const Choice& choice, char* buffer) {
    const auto& first = kFirstPieces[choice.firstNoun];
    const auto& adjective = kAdjectivePieces[choice.adjective];
    const auto& last = kLastPieces[choice.secondNoun];
    const std::size_t firstSize = first.size;
    const std::size_t adjectiveSize = adjective.size;
    const std::size_t lastSize = last.size;
    char* const adjectiveAt = buffer + firstSize;
    char* const lastAt = adjectiveAt + adjectiveSize;
    const char* const adjectiveEnd = adjective.text() + adjectiveSize;
    const char* const lastEnd = last.text() + lastSize;
    // Straight into the caller's buffer, in moves of constant length. A move
    // that spills outside its piece is followed by a move of the piece it spilled
    // into; none starts before the buffer or ends after the zero byte, so the
    // caller's bytes beyond the sentence stay as they were. Nothing is read back
    // from the buffer.
    move<8>(adjectiveAt, adjective.text());  // may run into the last piece
    move<8>(lastAt, last.text());
    move<16>(lastAt + lastSize - 16, lastEnd - 16);  // may start in the adjective
    move<4>(lastAt - 12, adjectiveEnd - 12);         // may start in the first piece
    move<8>(lastAt - 8, adjectiveEnd - 8);           // may start in the first piece
    move<8>(buffer, first.text());
    move<8>(adjectiveAt - 8, first.text() + firstSize - 8);
    return firstSize + adjectiveSize + lastSize - 1;
}

LocalClock readLocalClock() {
    const std::time_t now = std::time(nullptr);
    LocalClock clock{};
#ifdef _WIN32
    _tzset();
    localtime_s(&clock.local, &now);
#else
    // localtime_r need not look at TZ again; make it.
    tzset();
    localtime_r(&now, &clock.local);
#endif
    clock.tzSet = std::getenv("TZ") != nullptr;
    return clock;
}

std::int64_t calendarSeconds(const LocalClock& clock) {
    std::tm fields = clock.local;
    if (clock.tzSet) {
        // mktime reads the fields in TZ's zone; the reported daylight-saving flag
        // stays, so the repeated hour at the end of summer time maps back exactly.
        return static_cast<std::int64_t>(std::mktime(&fields));
    }
    constexpr std::int64_t kJapanOffset = 9 * 60 * 60;
#ifdef _WIN32
    return static_cast<std::int64_t>(_mkgmtime(&fields)) - kJapanOffset;
#else
    return static_cast<std::int64_t>(timegm(&fields)) - kJapanOffset;
#endif
}

}  // namespace zek
