// The text engine on Windows: GDI finds the face (the form's Mincho face,
// another Mincho, then any Japanese face) and measures the text; the glyphs
// are rasterised antialiased into a small mask that the canvas blends in.
#include "runtime/text_engine.h"

#include "runtime/pixels/pixel_canvas.h"
#include "runtime/windows/utf16.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace sszek::runtime {
namespace {

constexpr std::size_t kFontsKept = 32;

struct FontDeleter {
    void operator()(HFONT f) const { DeleteObject(f); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using DcHandle = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct BitmapDeleter {
    void operator()(HBITMAP b) const { DeleteObject(b); }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

// Selects an object into a DC for one scope.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~Selected() { SelectObject(dc_, old_); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

FontHandle createFont(const std::wstring& face, int pixelHeight, bool bold) {
    LOGFONTW lf{};
    lf.lfHeight = -std::max(1, pixelHeight);  // negative: the em size, as points are
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_ROMAN;
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    return FontHandle(CreateFontIndirectW(&lf));
}

// True when the font selected into `dc` has glyphs of its own for kana,
// kanji and the full stop (no substitution by another font).
bool hasJapaneseGlyphs(HDC dc) {
    const wchar_t sample[] = {0x3042 /* あ */, 0x660E /* 明 */, 0x3002 /* 。 */};
    WORD glyphs[3] = {};
    if (GetGlyphIndicesW(dc, sample, 3, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) return false;
    return std::none_of(std::begin(glyphs), std::end(glyphs), [](WORD g) { return g == 0xFFFF || g == 0; });
}

int CALLBACK collectJapaneseFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM out) {
    // Vertical faces ("@...") draw sideways; bitmap faces do not scale.
    if (lf->lfFaceName[0] != L'@' && (type & TRUETYPE_FONTTYPE))
        reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(lf->lfFaceName);
    return 1;
}

// A TrueType table's 16-bit big-endian field.
int field16(const std::vector<unsigned char>& table, std::size_t offset, bool isSigned) {
    if (offset + 2 > table.size()) return 0;
    const int v = (table[offset] << 8) | table[offset + 1];
    return isSigned && v >= 0x8000 ? v - 0x10000 : v;
}

std::vector<unsigned char> fontTable(HDC dc, const char (&name)[5]) {
    const DWORD tag = static_cast<DWORD>(name[0]) | (static_cast<DWORD>(name[1]) << 8) |
                      (static_cast<DWORD>(name[2]) << 16) | (static_cast<DWORD>(name[3]) << 24);
    const DWORD size = GetFontData(dc, tag, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0) return {};
    std::vector<unsigned char> table(size);
    if (GetFontData(dc, tag, 0, table.data(), size) == GDI_ERROR) return {};
    return table;
}

// A face's design: its units per em, the line's ascent and descent, and
// each character's advance, all in font units. Lines are measured from
// these, at the exact size asked for, with every advance rounded to whole
// pixels: so a line has the same extent whatever machine draws it, and
// synthetic bold (which GDI widens by a pixel a glyph) changes no layout.
struct FaceDesign {
    int unitsPerEm = 0;  // 0: not a scalable face; GDI's own metrics then
    int ascent = 0;
    int descent = 0;        // below the baseline, negative
    FontHandle designFont;  // one pixel per font unit
    std::unordered_map<std::uint32_t, int> advances;
};

}  // namespace

std::string familyListFor(const std::string& face) {
    std::string list = face;
    if (face == "ＭＳ 明朝" || face == "MS Mincho")
        list +=
            ",MS Mincho,ＭＳ Ｐ明朝,MS PMincho,Yu Mincho,游明朝,IPAMincho,IPA明朝,IPAexMincho,"
            "Noto Serif CJK JP,Noto Serif JP";
    return list;
}

struct TextEngine::Impl {
    DcHandle dc{CreateCompatibleDC(nullptr)};
    std::map<std::string, std::wstring> faces;  // form face -> installed face
    std::map<FontSpec, FontHandle> fonts;
    std::map<std::wstring, FaceDesign> designs;
    double dpi = 96;

    double pixelsFor(const FontSpec& spec) const {
        const double points = spec.sizePoints > 0.1 ? spec.sizePoints : 0.1;
        return points * dpi / 72.0;
    }

    FaceDesign& designOf(const std::wstring& face) {
        auto it = designs.find(face);
        if (it != designs.end()) return it->second;
        FaceDesign d;
        {
            FontHandle probe = createFont(face, 64, false);
            Selected s(dc.get(), probe.get());
            const auto head = fontTable(dc.get(), "head"), hhea = fontTable(dc.get(), "hhea");
            d.unitsPerEm = field16(head, 18, false);
            d.ascent = field16(hhea, 4, true);
            d.descent = field16(hhea, 6, true);
        }
        if (d.unitsPerEm > 0) d.designFont = createFont(face, d.unitsPerEm, false);
        if (!d.designFont) d.unitsPerEm = 0;
        return designs.emplace(face, std::move(d)).first->second;
    }

    // Each character's advance in whole pixels at `pixels` per em.
    std::vector<int> advancesOf(FaceDesign& d, const std::wstring& text, double pixels) {
        std::vector<int> out(text.size(), 0);
        Selected s(dc.get(), d.designFont.get());
        const double scale = pixels / d.unitsPerEm;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool pair = IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]);
            const std::uint32_t key = pair ? (static_cast<std::uint32_t>(text[i]) << 16) | text[i + 1] : text[i];
            auto found = d.advances.find(key);
            if (found == d.advances.end()) {
                SIZE size{};
                GetTextExtentPoint32W(dc.get(), text.data() + i, pair ? 2 : 1, &size);
                found = d.advances.emplace(key, static_cast<int>(size.cx)).first;
            }
            out[i] = static_cast<int>(std::lround(found->second * scale));
            if (pair) ++i;  // the low half has no advance of its own
        }
        return out;
    }

    // The installed face that stands in for `face`: the first of its family
    // list that has Japanese glyphs, else any Japanese face, else the face
    // itself (which then draws what it can).
    const std::wstring& faceFor(const std::string& face) {
        auto it = faces.find(face);
        if (it != faces.end()) return it->second;
        std::vector<std::wstring> candidates;
        const std::string list = familyListFor(face);
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t comma = std::min(list.find(',', start), list.size());
            if (comma > start) candidates.push_back(utf16Of(list.substr(start, comma - start)));
            start = comma + 1;
        }
        LOGFONTW query{};
        query.lfCharSet = SHIFTJIS_CHARSET;
        std::vector<std::wstring> japanese;
        EnumFontFamiliesExW(dc.get(), &query, collectJapaneseFamily, reinterpret_cast<LPARAM>(&japanese), 0);
        candidates.insert(candidates.end(), japanese.begin(), japanese.end());
        std::wstring chosen = candidates.front();
        for (const std::wstring& candidate : candidates) {
            FontHandle f = createFont(candidate, 16, false);
            if (!f) continue;
            Selected s(dc.get(), f.get());
            // A name that is not installed maps silently to some default face;
            // only a face with the glyphs counts.
            if (hasJapaneseGlyphs(dc.get())) {
                chosen = candidate;
                break;
            }
        }
        return faces.emplace(face, chosen).first->second;
    }

    HFONT fontFor(const FontSpec& spec) {
        auto it = fonts.find(spec);
        if (it != fonts.end()) return it->second.get();
        if (fonts.size() >= kFontsKept) fonts.clear();
        const int pixels = static_cast<int>(std::lround(pixelsFor(spec)));
        FontHandle f = createFont(faceFor(spec.face), pixels, spec.bold);
        return fonts.emplace(spec, std::move(f)).first->second.get();
    }
};

TextEngine::TextEngine(double dpi) : dpi_(dpi), impl_(std::make_unique<Impl>()) { impl_->dpi = dpi; }
TextEngine::~TextEngine() = default;

TextExtent TextEngine::measure(const FontSpec& font, const std::string& utf8) {
    FaceDesign& design = impl_->designOf(impl_->faceFor(font.face));
    const std::wstring text = utf16Of(utf8);
    if (design.unitsPerEm == 0) {
        HDC dc = impl_->dc.get();
        Selected s(dc, impl_->fontFor(font));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SIZE size{};
        if (!text.empty()) GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
        return {static_cast<int>(size.cx), static_cast<int>(metrics.tmHeight)};
    }
    const double pixels = impl_->pixelsFor(font), scale = pixels / design.unitsPerEm;
    // The line's top and bottom on whole pixels, outward.
    const int height = static_cast<int>(std::ceil(design.ascent * scale) - std::floor(design.descent * scale));
    int width = 0;
    for (int advance : impl_->advancesOf(design, text, pixels)) width += advance;
    return {width, height};
}

void TextEngine::draw(Canvas& canvas, const FontSpec& font, const std::string& utf8, double x, double y,
                      Colour colour) {
    if (utf8.empty()) return;
    Canvas::Impl& target = canvas.impl();
    const std::wstring text = utf16Of(utf8);
    const TextExtent extent = measure(font, utf8);
    FaceDesign& design = impl_->designOf(impl_->faceFor(font.face));
    // Glyphs stand where the measured advances put them.
    std::vector<INT> advances;
    int baseline = 0;
    if (design.unitsPerEm > 0) {
        const double pixels = impl_->pixelsFor(font);
        for (int a : impl_->advancesOf(design, text, pixels)) advances.push_back(a);
        baseline = static_cast<int>(std::ceil(design.ascent * pixels / design.unitsPerEm));
    }
    const int left = static_cast<int>(std::lround(x)), top = static_cast<int>(std::lround(y));
    // Glyphs may reach a little beyond the line's box (accents, strokes).
    const int pad = extent.height / 4 + 2;
    platform::PixelRect box{left - pad, top - pad, extent.width + 2 * pad, extent.height + 2 * pad};
    // Only the part that can show is rasterised: a shrinking aphorism starts
    // many times wider than the screen.
    const platform::PixelRect& clip = target.clip;
    const int x0 = std::max(box.x, clip.x), y0 = std::max(box.y, clip.y);
    const int x1 = std::min(box.x + box.width, clip.x + clip.width);
    const int y1 = std::min(box.y + box.height, clip.y + clip.height);
    if (x0 >= x1 || y0 >= y1) return;
    const int w = x1 - x0, h = y1 - y0;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = impl_->dc.get();
    BitmapHandle bitmap(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) return;
    {
        Selected b(dc, bitmap.get());
        Selected f(dc, impl_->fontFor(font));
        std::fill_n(static_cast<std::uint32_t*>(bits), static_cast<std::size_t>(w) * h, 0u);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        if (advances.empty()) {
            SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
            ExtTextOutW(dc, left - x0, top - y0, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
        } else {
            SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
            ExtTextOutW(dc, left - x0, top - y0 + baseline, 0, nullptr, text.data(), static_cast<UINT>(text.size()),
                        advances.data());
        }
        GdiFlush();
    }
    // White on black: the brightest channel is the glyph's coverage.
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w) * h);
    const auto* px = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        const std::uint32_t p = px[i];
        coverage[i] = static_cast<std::uint8_t>(std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}));
    }
    target.blendCoverage(coverage.data(), static_cast<std::size_t>(w), x0, y0, w, h, colour);
}

bool TextEngine::recolourable(const FontSpec&) const {
    // The whole text is blended from one coverage image.
    return true;
}

bool TextEngine::canDrawJapanese(const FontSpec& font) {
    HDC dc = impl_->dc.get();
    Selected s(dc, impl_->fontFor(font));
    return hasJapaneseGlyphs(dc);
}

}  // namespace sszek::runtime
