// Writes the program's icon as a PNG for the desktop's icon theme.
#include "shell/png_encoder.h"
#include "shell/program_icon.h"

#include <cstdio>
#include <fstream>

// Returns 2 for a wrong argument count, 1 when the file cannot be written and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "sszek: usage: sszek_icon_png FILE.png\n");
        return 2;
    }
    sszek::platform::Image icon = sszek::shell::programIcon();
    // The frame points into icon.pixels, so icon has to outlive its use by the encoder. A row is
    // width * 4 bytes, with no padding.
    const sszek::platform::FrameBuffer frame{reinterpret_cast<std::uint8_t*>(icon.pixels.data()), icon.width,
                                             icon.height, icon.width * 4};
    sszek::shell::PngEncoder encoder;
    encoder.update(frame, {});
    const std::vector<std::uint8_t>& file = encoder.file();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // This one check also covers a failed open or write: the stream stays in its failed state, so
    // flush reports it.
    if (!out.flush()) {
        std::fprintf(stderr, "sszek: cannot write the icon to %s; check that its folder exists and is writable\n",
                     argv[1]);
        return 1;
    }
    return 0;
}
