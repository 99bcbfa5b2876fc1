// SDL's video subsystem, set up the way a screen saver needs it, and the
// wrappers for SDL's handles.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace sszek::platform::sdl {

// SDL's last error, never empty.
std::string lastError();

// The display name this process opens ($DISPLAY, or $WAYLAND_DISPLAY), for
// messages; "" when none is set.
std::string sessionDisplayName();

class Video {
public:
    // Throws PlatformError when no display can be opened.
    Video();
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace sszek::platform::sdl
