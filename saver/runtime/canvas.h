// The few drawing operations the controls use, behind one small interface so
// that the runtime draws through Cairo on Linux and through the system's own
// drawing on Windows. Coordinates are pixels; colours are the form's
// 0x00BBGGRR. Boxes, lines and outlines are crisp (no antialiasing), as a
// raster display draws them.
#pragma once

#include "platform/platform.h"
#include "runtime/numbers.h"

#include <array>
#include <cstdint>
#include <memory>

namespace sszek::runtime {

// For each coverage a (0 to 255), the pixel that drawing a layer's pixel of
// coverage a, recoloured to one colour, over a plain colour leaves.
using CoverageTable = std::array<std::uint32_t, 256>;

// A persistent image: transparent where nothing was drawn.
class Layer {
public:
    Layer(int width, int height);
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    int width() const;
    int height() const;

    // Gives what was drawn in the top-left width x height the colour
    // `colour`, each pixel keeping its coverage, exactly as if it had been
    // drawn in that colour (for text the text engine calls recolourable).
    void recolour(int width, int height, Colour colour);

    // What recolour(colour) and then drawing the layer over `under` give,
    // coverage by coverage, worked out by those very operations.
    static CoverageTable coverageTable(Colour colour, Colour under);

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// What a back end keeps to draw a platform picture quickly (a view of its
// pixels); it follows the picture when its pixels are replaced.
class PictureView {
public:
    PictureView();
    ~PictureView();
    PictureView(const PictureView&) = delete;
    PictureView& operator=(const PictureView&) = delete;
    void reset();

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

class Canvas {
public:
    // Draws into the platform's frame (or any 0x00RRGGBB pixels).
    explicit Canvas(const platform::FrameBuffer& target);
    // Draws into a picture's own pixels.
    explicit Canvas(platform::Image& target);
    // Draws into a layer.
    explicit Canvas(Layer& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The clip: save() and restore() nest; clip() narrows to a rectangle.
    void save();
    void restore();
    void clip(const platform::PixelRect& rect);

    // Fills everything inside the clip.
    void paint(Colour colour);
    // Makes everything inside the clip transparent again (a layer).
    void clear();
    void fillBox(double x, double y, double width, double height, Colour colour);
    // A line of the given pen width between two points.
    void line(double ax, double ay, double bx, double by, double penWidth, Colour colour);
    // The outline of a rectangle, its pen centred on the rectangle's edges.
    void outline(double x, double y, double width, double height, double penWidth, Colour colour);
    // A layer over what is there, its top-left corner at (x, y).
    void drawLayer(const Layer& layer, int x, int y);
    // A layer, its top-left corner at (x, y), every pixel inside the clip
    // and the layer replaced by the table's entry for its coverage: the
    // layer recoloured and drawn over a plain colour, in one pass.
    void drawCoverage(const Layer& layer, int x, int y, const CoverageTable& table);
    // A picture, opaque, its top-left corner at (x, y).
    void drawPicture(const platform::Image& picture, PictureView& view, int x, int y);
    // Makes what was drawn visible in the target's pixels.
    void flush();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace sszek::runtime
