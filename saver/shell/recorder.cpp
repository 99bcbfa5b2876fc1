#include "shell/recorder.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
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

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Frames are written as they are played, many per virtual second: the
// fastest compression keeps a recording far quicker than real time, and the
// show's large even areas still compress to a few kilobytes a frame.
bool FrameRecorder::writePng(const std::string& path, const platform::FrameBuffer& frame) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    struct Guard {
        png_structp* png;
        png_infop* info;
        ~Guard() { png_destroy_write_struct(png, info); }
    } guard{&png, &info};
    if (!info) return false;
    std::vector<png_byte> row(static_cast<std::size_t>(frame.width) * 3);
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file.get());
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(last_.data() + static_cast<std::size_t>(y) * frame.stride);
        for (int x = 0; x < frame.width; ++x) {
            row[3 * x] = static_cast<png_byte>(pixels[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(pixels[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(pixels[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return std::fflush(file.get()) == 0;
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
    const std::string path = directory_ + "/" + frameName(now);
    if (!writePng(path, frame))
        throw std::runtime_error("sszek: cannot write the frame " + path + "; check the free space and permissions");
    ++written_;
}

}  // namespace sszek::shell
