// Encodes a sequence of frames as standard 8-bit RGB PNG files, compressing
// again only the bands of rows that changed since the frame before: each band
// is its own deflate run, so an unchanged band's bytes are reused as they are.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sszek::shell {

class PngEncoder {
public:
    PngEncoder();
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // Takes the frame's pixels inside `changed` (the rest is as in the frame
    // before; a frame of another size is taken whole). Returns whether any
    // pixel differs from the frame before.
    bool update(const platform::FrameBuffer& frame, std::span<const platform::PixelRect> changed);

    // The PNG file of the frame last taken.
    const std::vector<std::uint8_t>& file();

private:
    struct Band {
        std::vector<std::uint8_t> deflated;
        std::uint32_t adler = 1;
        bool stale = true;
    };
    void takeWhole(const platform::FrameBuffer& frame);
    void compress(int band);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;  // the frame, rows packed
    std::vector<Band> bands_;
    std::vector<std::uint8_t> rows_;  // one band as PNG rows, for compressing
    std::vector<std::uint8_t> file_;
    bool fileStale_ = true;
    struct Deflater;  // zlib's stream, kept from band to band
    std::unique_ptr<Deflater> deflater_;
};

}  // namespace sszek::shell
