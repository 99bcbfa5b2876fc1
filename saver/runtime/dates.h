// Dates and times as the saver prints them.
#pragma once

#include <ctime>
#include <string>

namespace sszek::runtime {

// A local date and time of day, to the second.
struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;  // 0 = Sunday

    static LocalDateTime fromTime(std::time_t t);  // through the local time zone
    // Calendar arithmetic on the local fields, so a daylight-saving change in
    // between never shifts the time of day.
    LocalDateTime plusDays(int days) const;
    std::tm toTm() const;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// "ddd mmm dd hh:nn:ss" with English names and a 24-hour clock,
// e.g. "Thu Nov 17 13:16:05".
std::string formatLoginStamp(const LocalDateTime& t);

// "ttttt": the time of day in the user's long time format (LC_TIME), as UTF-8.
// `localeName` empty means the user's environment.
std::string formatLongTime(const LocalDateTime& t, const std::string& localeName = "");

// Parses "YYYY-MM-DDTHH:MM:SS" as local time; false when malformed.
bool parseLocalDateTime(const std::string& text, std::time_t& out);

}  // namespace sszek::runtime
