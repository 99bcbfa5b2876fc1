// The module's one exported symbol: the SDL back end and SDL's message box.
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl_module_abi.h"

namespace {

const sszek::platform::SdlModuleTable table{
    .openPlatform = &sszek::platform::sdl::openPlatform,
    .showMessageBox = &sszek::platform::sdl::showMessageBox,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const sszek::platform::SdlModuleTable* sszek_sdl_module() {
    return &table;
}
