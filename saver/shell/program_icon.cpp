/*
 * Parses the XPM picture compiled into the program anew on each call.
 */
#include "shell/program_icon.h"

#include "runtime/xpm_image.h"

namespace sszek::shell {
namespace {
#include "shell/sszek_icon.xpm"
}  // namespace

platform::Image programIcon() { return runtime::imageFromXpm(sszek_icon_xpm); }

}  // namespace sszek::shell
