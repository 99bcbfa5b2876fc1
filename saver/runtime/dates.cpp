/*
 * Converts local date-times between time_t, LocalDateTime and text. LocalDateTime holds full years
 * and months from 1, std::tm years since 1900 and months from 0, so every crossing shifts both.
 */
#include "runtime/dates.h"

#include "runtime/local_time.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace sszek::runtime {
namespace {

constexpr std::array<const char*, 7> kDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

LocalDateTime LocalDateTime::fromTime(std::time_t t) {
    std::tm tm{};
    localTime(t, tm);
    return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

std::tm LocalDateTime::toTm() const {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_wday = weekday;
    // Negative leaves it to mktime to work out whether summer time applies; plusDays overrides it.
    tm.tm_isdst = -1;
    return tm;
}

LocalDateTime LocalDateTime::plusDays(int days) const {
    std::tm tm = toTm();
    // May run past the month's end: 31 January plus 1 is day 32, normalised to 1 February with its
    // weekday worked out anew.
    tm.tm_mday += days;
    tm.tm_isdst = 0;
    std::tm out{};
    normalisedAsUtc(tm, out);
    return LocalDateTime{out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour,
                         out.tm_min,         out.tm_sec,     out.tm_wday};
}

std::string formatLoginStamp(const LocalDateTime& t) {
    char text[32];
    // January gives 12 % 12 = 0, December 23 % 12 = 11; weekday 0 is Sunday.
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d", kDayNames[t.weekday % 7],
                  kMonthNames[(t.month + 11) % 12], t.day, t.hour, t.minute, t.second);
    return text;
}

bool parseLocalDateTime(const std::string& text, std::time_t& out) {
    std::tm tm{};
    char tail = 0;
    // The final %c matches only if something follows the seconds, making the count 7, so trailing
    // text is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &tail) != 6)
        return false;
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 59 || tm.tm_year < 1970)
        return false;
    // Kept because mktime rewrites tm in place.
    const int month = tm.tm_mon, day = tm.tm_mday;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    out = std::mktime(&tm);
    // mktime normalises 31 February into March; such a date is malformed.
    return out != static_cast<std::time_t>(-1) && tm.tm_mon == month - 1 && tm.tm_mday == day;
}

}  // namespace sszek::runtime
