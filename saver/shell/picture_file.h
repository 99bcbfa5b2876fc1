// PNG files given as the desktop picture. The file is opened once and looked
// over whole before any pixel is decoded: a file that is not a regular,
// readable, well-formed PNG, or that would decode to far more pixels than the
// screen has, is refused in one line before anything is shown.
#pragma once

#include "platform/platform.h"
#include "shell/png_layout.h"

#include <string>

namespace sszek::shell {

class PictureFile {
public:
    // Opens and checks `path`: a regular file, readable, the PNG signature,
    // every chunk whole with a right checksum, a header a reader can decode
    // of at least one pixel, the chunks in an order a reader takes.
    // Throws std::runtime_error with a complete message.
    explicit PictureFile(const std::string& path);
    ~PictureFile();
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // The size its header gives.
    platform::PixelSize size() const { return size_; }

    // The pixels, flattened onto black as a screen shows them. Refuses (with
    // std::runtime_error) a picture far larger than `screen`: more than four
    // times its width or height and more than kAlwaysAllowed on that side.
    platform::Image decode(platform::PixelSize screen) const;

    static constexpr int kAlwaysAllowed = 4096;

private:
    void refuseFarLargerThan(platform::PixelSize screen) const;
    // "sszek: the desktop picture PATH: ", the path made printable.
    std::string named() const;
    // What the pixel data has that a reader stops at, or "".
    std::string pixelDataFault() const;

    std::string path_;
    int fd_ = -1;
    platform::PixelSize size_;
    PngLayout layout_;
};

// Reads a PNG file of any size; throws std::runtime_error with a complete
// message. For files the program made itself.
platform::Image readPng(const std::string& path);

}  // namespace sszek::shell
