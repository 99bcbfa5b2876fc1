#include "platform/sdl_module.h"

#include <dlfcn.h>

#include <string>

#include "platform/library_folder.h"
#include "platform/sdl_module_abi.h"
#include "printable.h"

namespace sszek::platform {
namespace {

[[noreturn]] void cannotLoad(const std::string& why) {
    throw PlatformError(std::string("sszek: cannot load its SDL module ") + kSdlModuleFile + " (" + printable(why) +
                        "); reinstall sszek, or put " + kSdlModuleFile + " in " + kLibraryFolder +
                        " from sszek's folder, as the package does");
}

// The module's platform, holding the module for as long as its code runs.
class ModulePlatform final : public Platform {
public:
    ModulePlatform(std::shared_ptr<SdlModule> module, std::unique_ptr<Platform> inner)
        : module_(std::move(module)), inner_(std::move(inner)) {}

    ScreenInfo screen() const override { return inner_->screen(); }
    std::optional<Image> readDesktop() override { return inner_->readDesktop(); }
    void setBackground(std::uint32_t rgb) override { inner_->setBackground(rgb); }
    void show() override { inner_->show(); }
    FrameBuffer frameBuffer() override { return inner_->frameBuffer(); }
    void present(std::span<const PixelRect> damage) override { inner_->present(damage); }
    std::optional<InputEvent> waitInput(std::optional<std::chrono::milliseconds> timeout) override {
        return inner_->waitInput(timeout);
    }
    void setPointerVisible(bool visible) override { inner_->setPointerVisible(visible); }
    bool claimSingleInstance() override { return inner_->claimSingleInstance(); }
    void setIcon(const Image& icon, std::optional<std::uint32_t> transparent) override {
        inner_->setIcon(icon, transparent);
    }

private:
    std::shared_ptr<SdlModule> module_;  // declared first: outlives inner_
    std::unique_ptr<Platform> inner_;
};

}  // namespace

void SdlModule::Closer::operator()(void* handle) const { dlclose(handle); }

std::shared_ptr<SdlModule> SdlModule::load() {
    static std::weak_ptr<SdlModule> loaded;
    if (auto module = loaded.lock()) return module;
    std::filesystem::path path;
    try {
        path = libraryBesideProgram(kSdlModuleFile);
    } catch (const std::runtime_error& e) {
        throw PlatformError(e.what());
    }
    dlerror();
    // Never unmapped once loaded: SDL's libraries leave threads and exit
    // handlers behind them that would run into code no longer there. Lazy
    // binding for SDL and the dozens of libraries it brings, as at a
    // program's start; the module itself is linked to bind at once, so a
    // symbol the program does not offer fails here, not at its first call.
    Handle handle(dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE));
    if (!handle) {
        const char* why = dlerror();
        cannotLoad(why ? why : path.string() + ": unknown error");
    }
    const auto entry = reinterpret_cast<SdlModuleEntry>(dlsym(handle.get(), kSdlModuleEntry));
    if (!entry) cannotLoad(path.string() + ": not sszek's SDL module, it has no " + kSdlModuleEntry);
    const SdlModuleTable* table = entry();
    if (!table || table->version != kSdlModuleVersion || table->optionsSize != sizeof(DisplayOptions) ||
        !table->openPlatform || !table->showMessageBox)
        cannotLoad(path.string() + ": made for another build of sszek");
    auto module = std::make_shared<SdlModule>(Loaded{}, std::move(handle), *table);
    loaded = module;
    return module;
}

std::unique_ptr<Platform> SdlModule::openPlatform(const DisplayOptions& options) {
    return std::make_unique<ModulePlatform>(shared_from_this(), table_.openPlatform(options));
}

bool SdlModule::showMessageBox(std::string_view title, std::string_view text) {
    return table_.showMessageBox(title, text);
}

}  // namespace sszek::platform
