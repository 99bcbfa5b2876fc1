/*
 * Judges a PNG's chunks one at a time, in file order, answering each with a fault in words or an
 * empty string. PngLayout::add() stores the header, whether a palette came, and where the first
 * run of IDAT chunks lies, and judges later chunks by that state. IHDR has to be added before PLTE
 * and IDAT, since both are judged by its stored colour type. At IEND add() itself calls finish().
 */
#include "shell/png_layout.h"

#include "printable.h"

namespace sszek::shell {
namespace {

// Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int. The bytes 00 00 01 00 give 256.
std::uint32_t bigEndian(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A reader may skip a chunk it does not know only when the first letter of
// its type is lower case.
bool mustBeUnderstood(std::string_view type) { return type[0] >= 'A' && type[0] <= 'Z'; }

const char* colourTypeName(int type) {
    switch (type) {
    case 0: return "grey";
    case 2: return "RGB";
    case 3: return "palette";
    case 4: return "grey with alpha";
    case 6: return "RGB with alpha";
    default: return "";
    }
}

// Returns the first fault only. The bit depth is checked before the colour type, so the cases
// below need only rule out depths from the five that PNG has.
std::string headerFault(const PngHeader& h) {
    constexpr std::uint32_t kLargest = 0x7FFFFFFF;
    const std::string gives = "its header gives ";
    if (h.width > kLargest) return gives + "a width of " + std::to_string(h.width) + " pixels, more than PNG allows";
    if (h.height > kLargest) return gives + "a height of " + std::to_string(h.height) + " pixels, more than PNG allows";
    const int d = h.bitDepth;
    if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16)
        return gives + "a bit depth of " + std::to_string(d) + "; PNG has 1, 2, 4, 8 and 16";
    const std::string type = std::to_string(h.colourType);
    switch (h.colourType) {
    case 0: break;
    case 3:
        if (d == 16) return gives + "colour type 3 (palette) with bit depth 16; a palette picture has 1, 2, 4 or 8";
        break;
    case 2:
    case 4:
    case 6:
        if (d < 8)
            return gives + "colour type " + type + " (" + colourTypeName(h.colourType) + ") with bit depth " +
                   std::to_string(d) + "; that colour type has 8 or 16";
        break;
    default: return gives + "colour type " + type + "; PNG has 0, 2, 3, 4 and 6";
    }
    if (h.compression != 0) return gives + "compression method " + std::to_string(h.compression) + "; PNG has only 0";
    if (h.filter != 0) return gives + "filter method " + std::to_string(h.filter) + "; PNG has only 0";
    if (h.interlace > 1) return gives + "interlace method " + std::to_string(h.interlace) + "; PNG has 0 and 1";
    return {};
}

}  // namespace

// Reads data[0] to data[12], so all 13 bytes must be there.
PngHeader PngHeader::from(const unsigned char* data) {
    return {bigEndian(data), bigEndian(data + 4), data[8], data[9], data[10], data[11], data[12]};
}

int PngHeader::channels() const {
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    // Grey and palette pixels are one sample each, a palette pixel being an index.
    default: return 1;
    }
}

std::uint64_t PngHeader::rowBytes(std::uint64_t pixels) const {
    // Adding 7 rounds up to whole bytes: 10 pixels of 1 bit give (10 + 7) / 8 = 2 bytes.
    return (pixels * static_cast<std::uint64_t>(channels() * bitDepth) + 7) / 8;
}

std::string PngLayout::add(std::string_view type, ChunkData where, const unsigned char* headerData) {
    for (char c : type)
        if (!isLetter(c)) return "a chunk named " + printable(type) + "; PNG chunk names are four ASCII letters";
    // Only the first chunk after the run is remembered. For IDAT, tEXt, IDAT this stores tEXt, and
    // the second IDAT then copies it to splitBy_ and is left out of pixelData_.
    if (type != "IDAT" && !pixelData_.empty() && runBrokenBy_.empty()) runBrokenBy_ = type;
    if (type == "IHDR") {
        if (haveHeader_) return "a second IHDR chunk; a PNG picture has one header";
        haveHeader_ = true;
        header_ = PngHeader::from(headerData);
        return headerFault(header_);
    }
    if (type == "PLTE") {
        if (havePalette_) return "a second PLTE chunk; a PNG picture has one palette";
        // One after the pixels is ignored, and so is one in a grey picture,
        // whatever its size; it still counts as the one palette.
        if (!pixelData_.empty()) return {};
        havePalette_ = true;
        if (header_.colourType == 0 || header_.colourType == 4) return {};
        if (where.length == 0) return "an empty PLTE chunk; a palette is 1 to 256 colours of 3 bytes each";
        // Only colour type 3 needs its palette to decode, so the size is held to 768 bytes and
        // whole colours there alone: 767 bytes fail, as 767 % 3 is 2.
        if (header_.colourType == 3 && (where.length > 3 * 256 || where.length % 3 != 0))
            return "a PLTE chunk of " + std::to_string(where.length) +
                   " bytes; a palette is 1 to 256 colours of 3 bytes each";
        return {};
    }
    if (type == "IDAT") {
        // Asked at the first IDAT only; a palette that comes later cannot help.
        if (pixelData_.empty() && header_.colourType == 3 && !havePalette_)
            return "its header gives colour type 3 (palette), but no PLTE chunk comes before its pixels";
        if (runBrokenBy_.empty())
            pixelData_.push_back(where);
        else if (splitBy_.empty())
            splitBy_ = runBrokenBy_;
        return {};
    }
    if (type == "IEND") return finish();
    // The chunk types known here have all returned above, so an upper-case first letter means an
    // unknown chunk that must not be skipped.
    if (mustBeUnderstood(type))
        return "its " + std::string(type) + " chunk, which PNG does not define and a reader must not skip";
    return {};
}

std::string PngLayout::finish() const {
    if (pixelData_.empty()) return "no IDAT chunk, so no pixels";
    return {};
}

}  // namespace sszek::shell
