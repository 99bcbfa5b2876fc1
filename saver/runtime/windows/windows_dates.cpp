// Time zones and the user's long time format through the system.
#include "runtime/dates.h"
#include "runtime/local_time.h"
#include "runtime/windows/utf16.h"

#include <cstdio>

namespace sszek::runtime {

void localTime(std::time_t t, std::tm& out) { localtime_s(&out, &t); }

void normalisedAsUtc(std::tm in, std::tm& out) {
    const std::time_t t = _mkgmtime(&in);
    gmtime_s(&out, &t);
}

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
    return textOf(std::wstring_view(text, static_cast<std::size_t>(n - 1)));
}

}  // namespace sszek::runtime
