#include "runtime/dates.h"

#include "runtime/sjis.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace sszek::runtime {
namespace {

constexpr std::array<const char*, 7> kDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

#ifndef _WIN32
struct LocaleFree {
    void operator()(locale_t l) const { freelocale(l); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree>;
#endif

}  // namespace

LocalDateTime LocalDateTime::fromTime(std::time_t t) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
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
    tm.tm_isdst = -1;
    return tm;
}

LocalDateTime LocalDateTime::plusDays(int days) const {
    std::tm tm = toTm();
    tm.tm_mday += days;
    tm.tm_isdst = 0;
    std::tm out{};
#ifdef _WIN32
    std::time_t t = _mkgmtime(&tm);  // normalises the fields and sets the weekday
    gmtime_s(&out, &t);
#else
    std::time_t t = timegm(&tm);  // normalises the fields and sets the weekday
    gmtime_r(&t, &out);
#endif
    return LocalDateTime{out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec, out.tm_wday};
}

std::string formatLoginStamp(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d", kDayNames[t.weekday % 7],
                  kMonthNames[(t.month + 11) % 12], t.day, t.hour, t.minute, t.second);
    return text;
}

#ifdef _WIN32
std::string formatLongTime(const LocalDateTime& t, const std::string& localeName) {
    // The user's own long time format from the regional settings, or that of
    // a named locale ("ja-JP").
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.year);
    st.wMonth = static_cast<WORD>(t.month);
    st.wDay = static_cast<WORD>(t.day);
    st.wDayOfWeek = static_cast<WORD>(t.weekday);
    st.wHour = static_cast<WORD>(t.hour);
    st.wMinute = static_cast<WORD>(t.minute);
    st.wSecond = static_cast<WORD>(t.second);
    std::wstring locale(localeName.begin(), localeName.end());
    const wchar_t* name = locale.empty() ? LOCALE_NAME_USER_DEFAULT : locale.c_str();
    wchar_t text[128];
    int n = GetTimeFormatEx(name, 0, &st, nullptr, text, 128);
    if (n <= 0) n = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, text, 128);
    if (n <= 1) {
        char fallback[16];
        std::snprintf(fallback, sizeof fallback, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        return fallback;
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, n - 1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, n - 1, out.data(), bytes, nullptr, nullptr);
    return out;
}
#else
std::string formatLongTime(const LocalDateTime& t, const std::string& localeName) {
    LocaleHandle locale(newlocale(LC_TIME_MASK | LC_CTYPE_MASK, localeName.c_str(), nullptr));
    if (!locale) locale.reset(newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", nullptr));
    const char* format = nl_langinfo_l(T_FMT, locale.get());
    if (!format || !*format) format = "%H:%M:%S";
    std::tm tm = t.toTm();
    char text[128];
    std::size_t n = strftime_l(text, sizeof text, format, &tm, locale.get());
    // A legacy locale's text is in its own code set (EUC-JP, Shift-JIS, ...).
    return codesetToUtf8(std::string_view(text, n), nl_langinfo_l(CODESET, locale.get()));
}
#endif

bool parseLocalDateTime(const std::string& text, std::time_t& out) {
    std::tm tm{};
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &tail) != 6)
        return false;
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
        tm.tm_min > 59 || tm.tm_sec > 59 || tm.tm_year < 1970)
        return false;
    const int month = tm.tm_mon, day = tm.tm_mday;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    out = std::mktime(&tm);
    // mktime normalises 31 February into March; such a date is malformed.
    return out != static_cast<std::time_t>(-1) && tm.tm_mon == month - 1 && tm.tm_mday == day;
}

}  // namespace sszek::runtime
