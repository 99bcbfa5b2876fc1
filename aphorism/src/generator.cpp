#include "core.h"

#include <cstdlib>
#include <cstring>

namespace zek {

namespace {

// Copies size bytes, 16 <= size <= 64, in overlapping moves of 16.
void copy_short(char* to, const char* from, std::size_t size) {
  for (std::size_t i = 0; i + 16 < size; i += 16) std::memcpy(to + i, from + i, 16);
  std::memcpy(to + size - 16, from + size - 16, 16);
}

template <std::size_t Capacity>
char* append(char* out, const Word<Capacity>& word) {
  std::memcpy(out, word.bytes, Capacity);
  return out + word.size;
}

}  // namespace

std::size_t compose(const Choice& choice, char* buffer) {
  // Each whole slot is moved and the next piece overwrites its padding, so
  // the sentence is staged here: the caller gets exactly its bytes and the
  // zero byte, nothing beyond.
  char staged[64];
  char* out = staged;
  out = append(out, noun_table[choice.first_noun]);
  out = append(out, sentence_topic);
  out = append(out, adjective_table[choice.adjective]);
  out = append(out, noun_table[choice.second_noun]);
  out = append(out, sentence_end);  // its padding holds the zero byte
  const auto size = static_cast<std::size_t>(out - staged);
  copy_short(buffer, staged, size + 1);
  return size;
}

LocalClock read_local_clock() {
  // localtime_r need not look at TZ again; make it.
  tzset();
  const std::time_t now = std::time(nullptr);
  LocalClock clock{};
  localtime_r(&now, &clock.local);
  clock.tz_set = std::getenv("TZ") != nullptr;
  return clock;
}

std::int64_t calendar_seconds(const LocalClock& clock) {
  std::tm fields = clock.local;
  if (clock.tz_set) {
    // mktime reads the fields in TZ's zone; the reported daylight-saving flag
    // stays, so the repeated hour at the end of summer time maps back exactly.
    return static_cast<std::int64_t>(std::mktime(&fields));
  }
  constexpr std::int64_t japan_offset = 9 * 60 * 60;
  return static_cast<std::int64_t>(timegm(&fields)) - japan_offset;
}

}  // namespace zek
