// Fonts and text: face lookup, metrics and drawing (through fontconfig and
// Pango on Linux, through the system's fonts on Windows). Sizes are points;
// extents come back in whole pixels.
#pragma once

#include "runtime/canvas.h"

#include <memory>
#include <string>

namespace sszek::runtime {

struct FontSpec {
    std::string face;  // as the form names it, e.g. "ＭＳ 明朝" (UTF-8)
    double sizePoints = 12;
    bool bold = false;
    friend auto operator<=>(const FontSpec&, const FontSpec&) = default;
};

struct TextExtent {
    int width = 0;   // pixels
    int height = 0;  // pixels: one full line
};

class TextEngine {
public:
    explicit TextEngine(double dpi);
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    TextExtent measure(const FontSpec& font, const std::string& utf8);
    // Draws the text with its top-left corner at (x, y) pixels, no background.
    void draw(Canvas& canvas, const FontSpec& font, const std::string& utf8, double x, double y, Colour colour);

    // Whether text in this font drawn into a layer can take a new colour
    // through Layer::recolour, looking exactly as if drawn in it: true where
    // the whole text is one fill (large text), not glyph laid over glyph.
    bool recolourable(const FontSpec& font) const;

    // True when the face the form asks for resolves to a font with Japanese.
    bool canDrawJapanese(const FontSpec& font);

    // The back end's fonts and shaping state.
    struct Impl;

private:
    Impl& impl();

    double dpi_;
    std::unique_ptr<Impl> impl_;
};

// The family list a form face name resolves through: the name itself, its
// Latin alias, then the Mincho faces that can stand in for it.
std::string familyListFor(const std::string& face);

}  // namespace sszek::runtime
