// Time zones and the locale's long time format through the C library.
#include "runtime/dates.h"
#include "runtime/local_time.h"
#include "runtime/sjis.h"

#include <langinfo.h>
#include <locale.h>

#include <memory>
#include <type_traits>

namespace sszek::runtime {
namespace {

struct LocaleFree {
    void operator()(locale_t l) const { freelocale(l); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree>;

}  // namespace

void localTime(std::time_t t, std::tm& out) { localtime_r(&t, &out); }

void normalisedAsUtc(std::tm in, std::tm& out) {
    const std::time_t t = timegm(&in);
    gmtime_r(&t, &out);
}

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

}  // namespace sszek::runtime
