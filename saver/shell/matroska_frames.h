// Raw frames with their times, as a Matroska stream that ffmpeg reads from a
// pipe: one uncompressed video track, a cluster per frame. A raw pipe carries no times, so every frame slot would
// have to be sent and encoded; with times only the frames that changed are.
#pragma once

#include <cstdint>
#include <string>

namespace sszek::shell {

// The stream's header: the track of `width` x `height` frames in the pixel
// format `fourcc` ("I420": 4:2:0 YUV planes), times in ms.
std::string matroskaHeader(int width, int height, const std::string& fourcc);
// What goes before a frame's `bytes` of pixels (rows packed, top first)
// shown from `ms` on.
std::string matroskaFrameStart(long long ms, std::size_t bytes);

}  // namespace sszek::shell
