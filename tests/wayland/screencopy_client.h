// A small Wayland client for the tests of the desktop's copy: the globals
// copyOutput needs and every output with its name and transform.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/wayland/wayland_handles.h"
#include "platform/wayland/wayland_screencopy.h"

namespace sszek::test {

// Connects to a compositor and gathers, during construction, what a copy needs. The first round
// trip reports the globals, which kRegistry binds; the second brings the properties of the bound
// outputs, which kOutput stores. A test then checks shm and screencopy, looks an output up by name
// and passes it to copy. Both listeners write straight into the object or its outputs, so it has
// to stay at the address it was built at while events are dispatched.
struct ScreencopyClient {
    struct Output {
        platform::wayland::WlPtr<wl_output> output;
        std::string name;  // "HEADLESS-1", from version 4 on
        wl_output_transform transform = WL_OUTPUT_TRANSFORM_NORMAL;
    };

    explicit ScreencopyClient(const std::string& socket) : ScreencopyClient(wl_display_connect(socket.c_str())) {}
    // Takes the connection over.
    explicit ScreencopyClient(wl_display* connection) : display(connection) {
        // Without a connection the object stays empty, with null handles and no outputs, which a
        // test notices by checking shm and screencopy.
        if (!display) return;
        registry.reset(wl_display_get_registry(display.get()));
        wl_registry_add_listener(registry.get(), &kRegistry, this);
        wl_display_roundtrip(display.get());
        // The listeners have to be in place before the next round trip dispatches: libwayland
        // drops events for an object without one, and the name would stay empty.
        for (auto& o : outputs) wl_output_add_listener(o->output.get(), &kOutput, o.get());
        wl_display_roundtrip(display.get());
    }

    // The output of that name; nullptr when none is.
    Output* output(const std::string& name) {
        for (auto& o : outputs)
            if (o->name == name) return o.get();
        return nullptr;
    }

    std::optional<platform::Image> copy(const Output& o,
                                        std::chrono::milliseconds deadline = platform::wayland::kScreencopyDeadline) {
        return platform::wayland::copyOutput(display.get(), shm.get(), screencopy.get(), o.output.get(), o.transform,
                                             deadline);
    }

    // Declared first so that it is destroyed last: the objects below belong to this connection and
    // have to go before it.
    platform::wayland::WlPtr<wl_display> display;
    platform::wayland::WlPtr<wl_registry> registry;
    platform::wayland::WlPtr<wl_shm> shm;
    platform::wayland::WlPtr<zwlr_screencopy_manager_v1> screencopy;
    // Held by pointer because kOutput gets the address of an Output as its data, and that must not
    // change when the vector grows.
    std::vector<std::unique_ptr<Output>> outputs;

private:
    static constexpr wl_registry_listener kRegistry = {
        .global =
            [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
                auto& self = *static_cast<ScreencopyClient*>(data);
                using platform::wayland::bindGlobal;
                if (std::strcmp(interface, wl_shm_interface.name) == 0)
                    self.shm = bindGlobal<wl_shm>(registry, name, wl_shm_interface, version, 1);
                else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0)
                    self.screencopy =
                        bindGlobal<zwlr_screencopy_manager_v1>(registry, name, zwlr_screencopy_manager_v1_interface,
                                                               version, platform::wayland::kScreencopyVersion);
                else if (std::strcmp(interface, wl_output_interface.name) == 0) {
                    self.outputs.push_back(std::make_unique<Output>());
                    self.outputs.back()->output =
                        bindGlobal<wl_output>(registry, name, wl_output_interface, version, 4);
                }
            },
        .global_remove = [](void*, wl_registry*, std::uint32_t) {},
    };
    // Events whose content is not needed have an empty handler all the same: libwayland aborts the
    // client when an event meets a null one.
    static constexpr wl_output_listener kOutput = {
        .geometry =
            [](void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
               const char*, const char*, std::int32_t transform) {
                static_cast<Output*>(data)->transform = static_cast<wl_output_transform>(transform);
            },
        .mode = [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
        .done = [](void*, wl_output*) {},
        .scale = [](void*, wl_output*, std::int32_t) {},
        .name = [](void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name; },
        .description = [](void*, wl_output*, const char*) {},
    };
};

}  // namespace sszek::test
