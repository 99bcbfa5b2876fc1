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
  const auto& first = first_pieces[choice.first_noun];
  const auto& adjective = adjective_pieces[choice.adjective];
  const auto& last = last_pieces[choice.second_noun];
  const std::size_t first_size = first.size;
  const std::size_t adjective_size = adjective.size;
  const std::size_t last_size = last.size;
  char* const adjective_at = buffer + first_size;
  char* const last_at = adjective_at + adjective_size;
  const char* const adjective_end = adjective.text() + adjective_size;
  const char* const last_end = last.text() + last_size;
  // Straight into the caller's buffer, in moves of constant length. A move
  // that spills outside its piece is followed by a move of the piece it spilled
  // into; none starts before the buffer or ends after the zero byte, so the
  // caller's bytes beyond the sentence stay as they were. Nothing is read back
  // from the buffer.
  move<8>(adjective_at, adjective.text());          // may run into the last piece
  move<8>(last_at, last.text());
  move<16>(last_at + last_size - 16, last_end - 16);  // may start in the adjective
  move<4>(last_at - 12, adjective_end - 12);        // may start in the first piece
  move<8>(last_at - 8, adjective_end - 8);          // may start in the first piece
  move<8>(buffer, first.text());
  move<8>(adjective_at - 8, first.text() + first_size - 8);
  return first_size + adjective_size + last_size - 1;
}

LocalClock read_local_clock() {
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
#ifdef _WIN32
  return static_cast<std::int64_t>(_mkgmtime(&fields)) - japan_offset;
#else
  return static_cast<std::int64_t>(timegm(&fields)) - japan_offset;
#endif
}

}  // namespace zek
