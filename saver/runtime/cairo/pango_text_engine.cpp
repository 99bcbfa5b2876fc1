// The text engine on Linux: fontconfig finds the face, Pango measures and
// draws through Cairo.
#include "runtime/cairo/cairo_library.h"
#include "runtime/text_engine.h"

#include "platform/address_space.h"
#include "runtime/cairo/cairo_canvas.h"
#include "runtime/cairo/pango_library.h"
#include "runtime/runtime.h"

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sszek::runtime {

struct TextEngine::Impl {
    explicit Impl(double dpi) : dpi_(dpi) { openFonts(); }
    void openFonts();
    PangoLayout* layoutFor(const FontSpec& font, const std::string& utf8);
    const PangoFontDescription* description(const FontSpec& font);
    void openFiles(const FontSpec& font, const PangoFontDescription* description);
    void dropFonts();

    double dpi_;
    // Our own font map, not the shared default one: it is let go whole when
    // too many fonts were used (see description()).
    PangoFontMapHandle map_;
    PangoContextHandle context_;
    std::map<FontSpec, FontDescription> descriptions_;
    // Each text as laid out in a font, shaped once: a text is measured and
    // then drawn, and the pledges come back in the same few words and sizes.
    std::map<std::pair<FontSpec, std::string>, PangoLayoutHandle> layouts_;
    int outlineDraws_ = 0;
    // The faces whose font files have been opened, and those files: each is
    // opened once its room is made (openFiles).
    std::set<std::pair<std::string, bool>> facesOpened_;
    std::set<std::string> filesOpened_;
};

namespace {
// Glyph images are kept per glyph and size; above the size of body text the
// show uses so many sizes (every step of the shrinking and fading aphorisms,
// the pledges' thirty sizes) that the images would keep piling up for hours.
constexpr double kLargestCachedGlyphPixels = 24;
// How many fonts (face, size, weight) are kept ready at once. Each comes in
// a font set or two per language of the text, so a font map never holds the
// 256 sets beyond which Pango drops the oldest while they may still be sorted.
constexpr std::size_t kFontsKept = 32;
// Laid-out texts kept for drawing again: the pledges' six lines and the sigh
// at their thirty sizes, and room for the other scenes' texts.
constexpr std::size_t kLayoutsKept = 256;
// A font keeps the outline of every glyph it has filled; new words keep
// coming, so the fonts are made afresh after this many texts filled.
constexpr int kOutlineDrawsPerFonts = 400;
// Cairo keeps this many fonts that nobody holds any more, each with the
// outlines of every glyph it drew, in case they are asked for again.
constexpr int kCairoRetiredFonts = 256;
// A face's Latin and its Japanese text may come from different files.
constexpr gunichar kFileSamples[] = {'A', 0x3042u /* あ */};

std::string fileOf(PangoFont* font) {
    FcChar8* file = nullptr;
    FcPattern* pattern = pango().pango_fc_font_get_pattern(reinterpret_cast<PangoFcFont*>(font));
    if (!pattern || pango().FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file) return {};
    return reinterpret_cast<const char*>(file);
}

// Lets Cairo finish the fonts Pango just let go of. Cairo's list of retired
// fonts is first in, first out; passing as many fonts of no use through it
// pushes out the ones before them, and their glyph outlines with them (at
// display sizes a day of new words and sizes would otherwise keep tens of
// megabytes of outlines). The fonts pushed through never draw, so they hold
// no glyphs.
void releaseRetiredFonts() {
    static int round = 0;
    ++round;
    FontFace face(cairo().cairo_toy_font_face_create("", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL));
    FontOptions options(cairo().cairo_font_options_create());
    cairo_matrix_t identity;
    cairo().cairo_matrix_init_identity(&identity);
    for (int i = 0; i < kCairoRetiredFonts; ++i) {
        // A size no text uses, and a new one each round, so none is found
        // among the retired and brought back instead.
        cairo_matrix_t size;
        const double s = 1.0 / (3.0 + round % 1000 * kCairoRetiredFonts + i);
        cairo().cairo_matrix_init_scale(&size, s, s);
        cairo().cairo_scaled_font_destroy(
            cairo().cairo_scaled_font_create(face.get(), &size, &identity, options.get()));
    }
}
}  // namespace

std::string familyListFor(const std::string& face) {
    std::string list = face;
    if (face == "ＭＳ 明朝" || face == "MS Mincho")
        list += ",MS Mincho,IPAMincho,IPA明朝,IPAexMincho,Noto Serif CJK JP,Noto Serif JP";
    return list;
}

TextEngine::TextEngine(double dpi) : dpi_(dpi) {}

TextEngine::Impl& TextEngine::impl() {
    // At the first text: Pango is loaded and its fonts opened only then.
    if (!impl_) impl_ = std::make_unique<Impl>(dpi_);
    return *impl_;
}

void TextEngine::Impl::openFonts() {
    // The layouts hold the context, which holds the map: they go in that order.
    layouts_.clear();
    context_.reset();
    map_.reset(pango().pango_cairo_font_map_new());
    context_.reset(pango().pango_font_map_create_context(map_.get()));
    pango().pango_cairo_context_set_resolution(context_.get(), dpi_);
    FontOptions options(cairo().cairo_font_options_create());
    cairo().cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo().cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);
    cairo().cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
    pango().pango_cairo_context_set_font_options(context_.get(), options.get());
}

TextEngine::~TextEngine() = default;

const PangoFontDescription* TextEngine::Impl::description(const FontSpec& font) {
    auto it = descriptions_.find(font);
    if (it != descriptions_.end()) return it->second.get();
    if (descriptions_.size() >= kFontsKept) dropFonts();
    FontDescription d(pango().pango_font_description_new());
    pango().pango_font_description_set_family(d.get(), familyListFor(font.face).c_str());
    // Pango wants a positive size; a degenerate one draws nothing visible.
    double points = font.sizePoints > 0.1 ? font.sizePoints : 0.1;
    pango().pango_font_description_set_size(d.get(), static_cast<gint>(std::lround(points * PANGO_SCALE)));
    // Where the face has no bold, fontconfig's synthetic emboldening applies.
    pango().pango_font_description_set_weight(d.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    openFiles(font, d.get());
    return descriptions_.emplace(font, std::move(d)).first->second.get();
}

void TextEngine::Impl::openFiles(const FontSpec& font, const PangoFontDescription* description) {
    // A font file is mapped whole, once for its outlines (FreeType) and once
    // for shaping (HarfBuzz), at the first text that needs it. Neither
    // library can be stopped from drawing nothing, or from failing in a way
    // that ends the process, when the room is not there; so the room is made
    // first and the files are opened here and now, while it is. (A new font
    // map maps the shaping copy again, after the old map has let its go.)
    if (!facesOpened_.emplace(font.face, font.bold).second) return;
    PangoFontsetHandle fontset(pango().pango_font_map_load_fontset(map_.get(), context_.get(), description,
                                                                   pango().pango_language_from_string("ja")));
    if (!fontset) return;
    std::vector<std::pair<PangoFontHandle, std::string>> fonts;
    std::size_t fileBytes = 0;
    for (gunichar c : kFileSamples) {
        PangoFontHandle f(pango().pango_fontset_get_font(fontset.get(), c));
        std::string file = f ? fileOf(f.get()) : std::string();
        if (file.empty() || !filesOpened_.insert(file).second) continue;
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0) fileBytes += static_cast<std::size_t>(st.st_size);
        fonts.emplace_back(std::move(f), std::move(file));
    }
    if (fonts.empty()) return;
    platform::ensureRoomFor(2 * fileBytes, "to open the font " + fonts.front().second);
    for (const auto& [f, file] : fonts) {
        cairo_scaled_font_t* outlines =
            pango().pango_cairo_font_get_scaled_font(reinterpret_cast<PangoCairoFont*>(f.get()));
        hb_font_t* shaping = pango().pango_font_get_hb_font(f.get());
        const bool read = outlines && cairo().cairo_scaled_font_status(outlines) == CAIRO_STATUS_SUCCESS && shaping &&
                          pango().hb_face_get_glyph_count(pango().hb_font_get_face(shaping)) > 0;
        if (!read)
            throw RuntimeFailure("sszek: cannot read the font " + file +
                                 " (too little memory, or a damaged file); raise the address-space limit "
                                 "(ulimit -v) if there is one, else reinstall the font's package");
    }
}

void TextEngine::Impl::dropFonts() {
    // The show asks for a great many sizes and words over the hours; every
    // font keeps glyphs and shaping data in Pango's and Cairo's caches.
    // Dropping them now and then keeps the memory flat; they are rebuilt as
    // they are used, and draw exactly as before. The font map is let go
    // whole, never cleared in place: Pango sorts each new font's fallbacks on
    // a thread of its own that can still be running, and a clear under it has
    // that thread free the map's tables while this one uses them (heap
    // corruption, seen under load). Such a thread holds the old map until it
    // is done, and nothing else does.
    descriptions_.clear();
    openFonts();
    releaseRetiredFonts();
    outlineDraws_ = 0;
}

PangoLayout* TextEngine::Impl::layoutFor(const FontSpec& font, const std::string& utf8) {
    // First the description: making it may open a new font map and context.
    const PangoFontDescription* d = description(font);
    auto key = std::make_pair(font, utf8);
    if (auto it = layouts_.find(key); it != layouts_.end()) return it->second.get();
    // New words keep coming (every aphorism); the few kept are made again.
    if (layouts_.size() >= kLayoutsKept) layouts_.clear();
    PangoLayoutHandle layout(pango().pango_layout_new(context_.get()));
    pango().pango_layout_set_font_description(layout.get(), d);
    pango().pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    return layouts_.emplace(std::move(key), std::move(layout)).first->second.get();
}

TextExtent TextEngine::measure(const FontSpec& font, const std::string& utf8) {
    // An empty text still has the height of a line.
    PangoLayout* layout = impl().layoutFor(font, utf8.empty() ? std::string(" ") : utf8);
    PangoRectangle logical;
    pango().pango_layout_get_extents(layout, nullptr, &logical);
    int width = static_cast<int>(std::ceil(static_cast<double>(logical.width) / PANGO_SCALE));
    int height = static_cast<int>(std::ceil(static_cast<double>(logical.height) / PANGO_SCALE));
    return TextExtent{utf8.empty() ? 0 : width, height};
}

void TextEngine::draw(Canvas& canvas, const FontSpec& font, const std::string& utf8, double x, double y,
                      Colour colour) {
    if (utf8.empty()) return;
    cairo_t* cr = cairoOf(canvas);
    if (recolourable(font) && ++impl().outlineDraws_ > kOutlineDrawsPerFonts) impl().dropFonts();
    PangoLayout* layout = impl().layoutFor(font, utf8);
    cairo().cairo_save(cr);
    cairo().cairo_set_source_rgb(cr, redOf(colour) / 255.0, greenOf(colour) / 255.0, blueOf(colour) / 255.0);
    cairo().cairo_move_to(cr, x, y);
    // The layout's own context is kept as measured, so drawn text has exactly
    // the extent that measure() reported; the targets are never transformed.
    if (recolourable(font)) {
        // Large text is filled as outlines: the drawing library keeps an image
        // of every glyph it shows, per size, and at display sizes those images
        // would hold hundreds of megabytes after a few hours of the show.
        pango().pango_cairo_layout_path(cr, layout);
        cairo().cairo_fill(cr);
    } else {
        pango().pango_cairo_show_layout(cr, layout);
    }
    cairo().cairo_restore(cr);
}

bool TextEngine::recolourable(const FontSpec& font) const {
    // Above the glyph cache's sizes text is filled as outlines, in one fill.
    return font.sizePoints * dpi_ / 72.0 > kLargestCachedGlyphPixels;
}

bool TextEngine::canDrawJapanese(const FontSpec& font) {
    // First the description: making it may open a new font map and context.
    const PangoFontDescription* description = impl().description(font);
    PangoFontsetHandle fontset(pango().pango_font_map_load_fontset(
        impl().map_.get(), impl().context_.get(), description, pango().pango_language_from_string("ja")));
    if (!fontset) return false;
    for (gunichar c : {0x3042u /* あ */, 0x660Eu /* 明 */, 0x3002u /* 。 */}) {
        PangoFontHandle f(pango().pango_fontset_get_font(fontset.get(), c));
        if (!f || !pango().pango_font_has_char(f.get(), c)) return false;
    }
    return true;
}

}  // namespace sszek::runtime
