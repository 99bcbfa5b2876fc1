#include "shell/recorder.h"

#include "runtime/cairo_handles.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace sszek::shell {

FrameRecorder::FrameRecorder(std::string directory) : directory_(std::move(directory)) {
    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    if (ec || !std::filesystem::is_directory(directory_))
        throw std::runtime_error("sszek: cannot create the folder " + directory_ + " for the recording: " +
                                 ec.message() + "; choose a folder you can write to");
}

std::string FrameRecorder::frameName(runtime::Millis now) {
    char name[32];
    std::snprintf(name, sizeof name, "%08lld.png", static_cast<long long>(now));
    return name;
}

void FrameRecorder::frame(runtime::Millis now, const platform::FrameBuffer& frame) {
    const std::size_t bytes = static_cast<std::size_t>(frame.stride) * frame.height;
    if (last_.size() == bytes && std::memcmp(last_.data(), frame.pixels, bytes) == 0) return;
    last_.assign(frame.pixels, frame.pixels + bytes);
    runtime::CairoSurface surface(cairo_image_surface_create_for_data(last_.data(), CAIRO_FORMAT_RGB24, frame.width,
                                                                      frame.height, frame.stride));
    const std::string path = directory_ + "/" + frameName(now);
    if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("sszek: cannot write the frame " + path + "; check the free space and permissions");
    ++written_;
}

}  // namespace sszek::shell
