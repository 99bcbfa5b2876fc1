// The SDL back end and SDL's message box, loaded from their module
// (sszek-sdl.so in the library folder) only when they are needed: SDL brings
// dozens of libraries (sound, Wayland, DRM) that a start on X need not map.
#pragma once

#include <memory>
#include <string_view>

#include "platform/display.h"

namespace sszek::platform {

struct SdlModuleTable;

class SdlModule : public std::enable_shared_from_this<SdlModule> {
public:
    // The module, loaded on the first call and shared while anything uses it.
    // Throws PlatformError, one line that names the file and what to do, when
    // it is missing or is not this build's module.
    static std::shared_ptr<SdlModule> load();

    // The SDL back end; the platform keeps the module loaded while it lives.
    std::unique_ptr<Platform> openPlatform(const DisplayOptions& options);
    bool showMessageBox(std::string_view title, std::string_view text);

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    using Handle = std::unique_ptr<void, Closer>;
    // Only load() makes one.
    struct Loaded {
        explicit Loaded() = default;
    };

public:
    SdlModule(Loaded, Handle handle, const SdlModuleTable& table) : handle_(std::move(handle)), table_(table) {}

private:
    Handle handle_;
    const SdlModuleTable& table_;
};

}  // namespace sszek::platform
