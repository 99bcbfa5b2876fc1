/*
 * Keeps the picture the runtime composes and carries its damaged rectangles to an SDL window.
 * acquire() chooses what backs the frame: a shadow uploaded to a scaled texture, a shadow put
 * through an X image, the window surface's own pixels, or a shadow converted into that surface.
 * The constructor and refresh() both go through it, so the backing can change with a size event,
 * and a pointer taken from buffer() earlier is then stale. present() clips the damage and follows
 * the path of the current backing.
 */
#include "platform/sdl/sdl_frame.h"

#include <algorithm>
#include <cstdint>

#include "platform/commit_pages.h"
#include "platform/display.h"

namespace sszek::platform::sdl {

WindowFrame::WindowFrame(SDL_Window* window, std::optional<PixelSize> logicalSize, Display* xDisplay,
                         unsigned long xWindow)
    : window_(window), logicalSize_(logicalSize), xDisplay_(xDisplay), xWindow_(xWindow) {
    if (logicalSize_) {
        // The software renderer draws into the window's own surface, which
        // any window has, a host's foreign one included.
        renderer_.reset(SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE));
        if (!renderer_)
            throw PlatformError("sszek: cannot draw into the window (" + lastError() + "); check the display's visual");
        SDL_RenderSetLogicalSize(renderer_.get(), logicalSize_->width, logicalSize_->height);
        // The texture has the frame's own 32-bit layout, so present() uploads rows without
        // converting them.
        texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         logicalSize_->width, logicalSize_->height));
        if (!texture_)
            throw PlatformError("sszek: cannot make the preview's texture (" + lastError() + "); free some memory");
        SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeLinear);
    }
    // Comes last because acquire() looks at renderer_ to choose the backing.
    acquire();
}

// Points frame_ at fresh storage or throws. A shadow comes back zeroed, so refresh() has to save
// and restore the picture around this call.
void WindowFrame::acquire() {
    // SDL does not allow a window's surface to be combined with a renderer on the same window, so
    // this case returns before asking for one.
    if (renderer_) {
        const PixelSize size = *logicalSize_;
        shadow_.assign(static_cast<std::size_t>(size.width) * size.height, 0);
        frame_ = FrameBuffer{reinterpret_cast<std::uint8_t*>(shadow_.data()), size.width, size.height, size.width * 4};
        direct_ = false;
        return;
    }
    // Once an X image is in use SDL is not asked again; the null surface leads into the block
    // below, which rebuilds the image at the window's present size.
    surface_ = xImage_ ? nullptr : SDL_GetWindowSurface(window_);
    if (!surface_ && xDisplay_) {
        // A format SDL does not know (30-bit colour): our own image of the
        // window, converted on present.
        xImage_.reset();
        if (!xGc_) xGc_ = std::make_unique<x11::WindowGc>(xDisplay_, xWindow_);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(xDisplay_, xWindow_, &attributes))
            xImage_ = x11::WindowImage::create(xDisplay_, xWindow_, xGc_->get(), attributes);
        if (xImage_) {
            const PixelSize size = xImage_->size();
            shadow_.assign(static_cast<std::size_t>(size.width) * size.height, 0);
            frame_ = FrameBuffer{reinterpret_cast<std::uint8_t*>(shadow_.data()), size.width, size.height,
                                 size.width * 4};
            direct_ = false;
            return;
        }
    }
    if (!surface_)
        throw PlatformError("sszek: cannot get the window's pixels (" + lastError() + "); check the display's visual");
    // Composing straight into the surface needs the same pixel layout and a pointer that stays
    // usable without a lock, since the runtime holds it between calls.
    if (surface_->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(surface_)) {
        direct_ = true;
        shadow_.clear();
        // clear() alone would keep the capacity, about 8 MB for a 1920x1080 frame.
        shadow_.shrink_to_fit();
        frame_ = FrameBuffer{static_cast<std::uint8_t*>(surface_->pixels), surface_->w, surface_->h, surface_->pitch};
        // The surface may be a new one, so buffer() has to commit its pages again.
        committed_ = false;
        // The window's pixel values are the frame's own (0x00RRGGBB).
        if (xDisplay_ && !solidFill_) {
            if (!xGc_) xGc_ = std::make_unique<x11::WindowGc>(xDisplay_, xWindow_);
            solidFill_ = std::make_unique<x11::SolidFill>(xDisplay_, xWindow_, xGc_->get());
        }
    } else {
        direct_ = false;
        shadow_.assign(static_cast<std::size_t>(surface_->w) * surface_->h, 0);
        frame_ = FrameBuffer{reinterpret_cast<std::uint8_t*>(shadow_.data()), surface_->w, surface_->h,
                             surface_->w * 4};
    }
}

const FrameBuffer& WindowFrame::buffer() {
    composed_ = true;
    if (direct_ && !committed_) {
        commitPages(frame_.pixels, static_cast<std::size_t>(frame_.stride) * frame_.height);
        committed_ = true;
    }
    return frame_;
}

bool WindowFrame::refresh() {
    const PixelSize before = size();
    // SDL makes the window's surface anew, blank, on every size event, also
    // on one that keeps the size (a compositor's first configure): what was
    // composed must survive it, as nobody composes it again.
    std::vector<std::uint32_t> kept;
    // Copied before acquire(), which replaces or zeroes the old pixels. The copy is packed, as the
    // stride may differ between the old and new backing.
    if (composed_ && frame_.pixels) {
        kept.resize(static_cast<std::size_t>(frame_.width) * frame_.height);
        for (int y = 0; y < frame_.height; ++y)
            std::copy_n(reinterpret_cast<const std::uint32_t*>(frame_.pixels + static_cast<std::ptrdiff_t>(y) * frame_.stride),
                        frame_.width, kept.data() + static_cast<std::size_t>(y) * frame_.width);
    }
    acquire();
    // At a new size the saved picture is dropped; the caller queues Resized instead.
    if (size() != before) return true;
    for (int y = 0; !kept.empty() && y < frame_.height; ++y)
        std::copy_n(kept.data() + static_cast<std::size_t>(y) * frame_.width, frame_.width,
                    reinterpret_cast<std::uint32_t*>(frame_.pixels + static_cast<std::ptrdiff_t>(y) * frame_.stride));
    return false;
}

void WindowFrame::present(std::span<const PixelRect> damage, bool onScreen) {
    std::vector<SDL_Rect> rects;
    rects.reserve(damage.size());
    for (const PixelRect& r : damage) {
        // In an 800x600 frame, {-10, 590, 50, 20} becomes {0, 590, 40, 10}; a rectangle wholly
        // outside or empty is dropped.
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.width, frame_.width), y1 = std::min(r.y + r.height, frame_.height);
        if (x1 > x0 && y1 > y0) rects.push_back(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
    }
    if (rects.empty()) return;

    if (renderer_) {
        for (const SDL_Rect& r : rects) {
            const std::uint8_t* from = frame_.pixels + static_cast<std::ptrdiff_t>(r.y) * frame_.stride + r.x * 4;
            SDL_UpdateTexture(texture_.get(), &r, from, frame_.stride);
        }
        // The texture is already up to date here, so the first present on screen also shows what
        // was uploaded earlier.
        if (!onScreen) return;
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        // Blackens the bars left by differing proportions: a 400x300 frame in a 300x300 window
        // covers only 300x225.
        SDL_RenderClear(renderer_.get());
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
        SDL_RenderPresent(renderer_.get());
        return;
    }
    if (xImage_) {
        // Kept in the shadow until the window shows; then the whole frame goes.
        if (!onScreen) return;
        std::vector<PixelRect> parts;
        parts.reserve(rects.size());
        for (const SDL_Rect& r : rects) parts.push_back(PixelRect{r.x, r.y, r.w, r.h});
        xImage_->put(frame_, parts);
        return;
    }
    if (!direct_) {
        if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
        for (const SDL_Rect& r : rects) {
            const std::uint8_t* from = frame_.pixels + static_cast<std::ptrdiff_t>(r.y) * frame_.stride + r.x * 4;
            // Offsets differ on the two sides: with a 16-bit surface, x = 10 is 20 bytes into its
            // row but 40 into the frame's.
            std::uint8_t* to = static_cast<std::uint8_t*>(surface_->pixels) +
                               static_cast<std::ptrdiff_t>(r.y) * surface_->pitch + r.x * surface_->format->BytesPerPixel;
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, from, frame_.stride, surface_->format->format, to,
                              surface_->pitch);
        }
        if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    }
    // Before the window is mapped there is nothing to send to; the whole
    // frame goes when it shows.
    if (!onScreen) return;
    if (direct_ && solidFill_) {
        // Large rectangles of one colour go as fills: the whole first frame,
        // a cleared surface. The damaged rectangles never overlap, so the
        // order of fills and puts does not matter.
        constexpr long long kWorthAFill = 64 * 64;
        bool filled = false;
        std::erase_if(rects, [&](const SDL_Rect& r) {
            std::uint32_t rgb = 0;
            // The cheap area test goes first and spares small rectangles the colour scan: 64x64
            // qualifies, 100x40 does not. Rectangles sent as fills leave the list; the rest go
            // through SDL.
            if (static_cast<long long>(r.w) * r.h < kWorthAFill ||
                !x11::uniformColour(frame_, PixelRect{r.x, r.y, r.w, r.h}, &rgb))
                return false;
            solidFill_->fill(PixelRect{r.x, r.y, r.w, r.h}, rgb);
            filled = true;
            return true;
        });
        if (filled) solidFill_->flush();
        if (rects.empty()) return;
    }
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void WindowFrame::presentAll(bool onScreen) {
    const PixelRect all{0, 0, frame_.width, frame_.height};
    present(std::span<const PixelRect>(&all, 1), onScreen);
}

std::pair<int, int> WindowFrame::fromWindow(int x, int y) const {
    if (!renderer_) return {x, y};
    float lx = 0, ly = 0;
    SDL_RenderWindowToLogical(renderer_.get(), x, y, &lx, &ly);
    // A point on a bar beside the scaled picture falls outside the frame and is moved to its
    // nearest edge. std::clamp needs a frame at least one pixel wide and high.
    return {std::clamp(static_cast<int>(lx), 0, frame_.width - 1), std::clamp(static_cast<int>(ly), 0, frame_.height - 1)};
}

}  // namespace sszek::platform::sdl
