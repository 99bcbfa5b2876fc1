// Shift-JIS through the system's own code page 932 tables. An invalid or
// cut-off sequence shows a replacement and the conversion goes on, as with
// iconv.
#include "runtime/sjis.h"
#include "runtime/windows/utf16.h"

namespace sszek::runtime {

std::string sjisToUtf8(std::string_view sjis) { return textOf(utf16Of(sjis, 932)); }
std::string utf8ToSjis(std::string_view utf8) { return textOf(utf16Of(utf8), 932); }

}  // namespace sszek::runtime
