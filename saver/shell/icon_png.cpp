// Writes the program's icon as a PNG for the desktop's icon theme.
#include "runtime/cairo_handles.h"
#include "shell/program_icon.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "sszek: usage: sszek_icon_png FILE.png\n");
        return 2;
    }
    const sszek::platform::Image icon = sszek::shell::programIcon();
    sszek::runtime::CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, icon.width, icon.height));
    auto* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < icon.height; ++y)
        std::memcpy(data + static_cast<std::size_t>(y) * stride, &icon.pixels[static_cast<std::size_t>(y) * icon.width],
                    static_cast<std::size_t>(icon.width) * 4);
    cairo_surface_mark_dirty(s.get());
    if (cairo_surface_write_to_png(s.get(), argv[1]) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "sszek: cannot write the icon to %s; check that its folder exists and is writable\n",
                     argv[1]);
        return 1;
    }
    return 0;
}
