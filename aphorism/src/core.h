// The generator behind the library's exports, kept apart from them so that the
// tests can drive it, and its clock, directly.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

namespace zek {

// A Shift-JIS word in a zero-padded slot of fixed size, so that a sentence is
// put together from moves of constant length, which the compiler inlines.
template <std::size_t Capacity>
struct Word {
    char bytes[Capacity]{};
    std::uint8_t size = 0;
    constexpr std::string_view text() const { return {bytes, size}; }
};

template <std::size_t Capacity>
consteval Word<Capacity> makeWord(std::string_view text) {
    if (text.size() >= Capacity) throw "word does not fit its slot";
    Word<Capacity> word;
    for (std::size_t i = 0; i < text.size(); ++i) word.bytes[i] = text[i];
    word.size = static_cast<std::uint8_t>(text.size());
    return word;
}

template <std::size_t Capacity, std::size_t Count>
consteval std::array<Word<Capacity>, Count> makeWords(const std::string_view (&texts)[Count]) {
    std::array<Word<Capacity>, Count> words{};
    for (std::size_t i = 0; i < Count; ++i) words[i] = makeWord<Capacity>(texts[i]);
    return words;
}

inline constexpr std::size_t kNounCapacity = 16;       // longest noun: 8 bytes
inline constexpr std::size_t kAdjectiveCapacity = 24;  // longest adjective: 18 bytes
using NounTable = std::array<Word<kNounCapacity>, 256>;
using AdjectiveTable = std::array<Word<kAdjectiveCapacity>, 256>;

// See tables.cpp.
extern const NounTable kNounTable;
extern const AdjectiveTable kAdjectiveTable;
extern const Word<8> kSentenceTopic;  // "とは、"
extern const Word<16> kSentenceEnd;   // "である。"

// Longest sentence (48 bytes) plus its zero byte.
inline constexpr std::size_t kMaxSentenceBytes = 49;

// A sentence is written as three pieces: the first noun with "とは、", the
// adjective, and the second noun with "である。" and the zero byte. Each piece
// sits in a zero-padded slot at a fixed offset, with room before and after it,
// so that compose can write it with a few moves of constant length that
// start before it or end after it.
template <std::size_t Slot, std::size_t Offset>
struct Piece {
    char bytes[Slot - 1]{};
    std::uint8_t size = 0;
    constexpr const char* text() const { return bytes + Offset; }
};

// The sizes compose is built for: its moves stay inside the buffer and cover
// every byte only for pieces within these bounds.
inline constexpr std::size_t kFirstPieceMin = 8, kFirstPieceMax = 16;
inline constexpr std::size_t kAdjectivePieceMin = 4, kAdjectivePieceMax = 20;
inline constexpr std::size_t kLastPieceMin = 11, kLastPieceMax = 17;

using FirstPieces = std::array<Piece<16, 0>, 256>;
using AdjectivePieces = std::array<Piece<32, 8>, 256>;
using LastPieces = std::array<Piece<24, 6>, 256>;

// See tables.cpp; built from the word tables when the library is compiled.
extern const FirstPieces kFirstPieces;
extern const AdjectivePieces kAdjectivePieces;
extern const LastPieces kLastPieces;

constexpr std::uint32_t nextState(std::uint32_t state) { return state * 214013u + 2531011u; }
constexpr std::uint16_t drawOf(std::uint32_t state) { return static_cast<std::uint16_t>((state >> 16) & 0x7FFF); }
constexpr std::uint8_t indexOf(std::uint16_t draw) { return static_cast<std::uint8_t>((draw >> 4) & 0xFF); }

struct Choice {
    std::uint8_t firstNoun;
    std::uint8_t secondNoun;
    std::uint8_t adjective;
    friend bool operator==(const Choice&, const Choice&) = default;
};

// The three draws of one sentence, taken from the state before them.
constexpr Choice choiceAfter(std::uint32_t state) {
    const std::uint32_t s1 = nextState(state);
    const std::uint32_t s2 = nextState(s1);
    const std::uint32_t s3 = nextState(s2);
    return {indexOf(drawOf(s1)), indexOf(drawOf(s2)), indexOf(drawOf(s3))};
}

// Writes the sentence and its zero byte; returns the bytes before the zero.
std::size_t compose(const Choice& choice, char* buffer);

// One random sequence shared by every caller in the process. A sentence takes
// three consecutive states; one compare-exchange claims all three at once, so
// concurrent callers never interleave their draws and never wait on a lock.
class Generator {
public:
    void seed(std::uint16_t seed) { state_.store(seed, std::memory_order_relaxed); }
    Choice next() {
        std::uint32_t before = state_.load(std::memory_order_relaxed);
        std::uint32_t after;
        do {
            after = nextState(nextState(nextState(before)));
        } while (!state_.compare_exchange_weak(before, after, std::memory_order_relaxed));
        return choiceAfter(before);
    }

private:
    std::atomic<std::uint32_t> state_{0};
};

// The local date and time as the system reports it, and whether TZ says
// which zone that is.
struct LocalClock {
    std::tm local;
    bool tzSet;
};

LocalClock readLocalClock();

// Seconds since 1970-01-01 00:00 UTC of the reported local time: converted
// with TZ when it is set, otherwise taken as Japan Standard Time (UTC+9, no
// daylight saving), whatever zone the machine itself is in.
std::int64_t calendarSeconds(const LocalClock& clock);

constexpr std::uint16_t seedOf(std::int64_t calendarSeconds) {
    return static_cast<std::uint16_t>(calendarSeconds & 0xFFFF);
}

}  // namespace zek
