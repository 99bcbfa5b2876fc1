// Reading a compositor's wl_shm pixels: every 32-bit format a copy may come
// in gives the same colour, rows run the right way, and a buffer that does
// not hold what its layout says is refused.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <array>

#include "platform/wayland/wayland_shm_image.h"

namespace {

using sszek::platform::wayland::imageFromShm;
using sszek::platform::wayland::ShmLayout;
using sszek::platform::wayland::usableShmLayout;

// One pixel of colour 0x123456 as each format lays it out in memory (the
// formats are little-endian words; 10-bit colours are 8-bit ones widened,
// v << 2 | v >> 6, and the alpha or padding bits are set).
TEST(ShmImage, EveryReadableFormatGivesTheSameColour) {
    struct Case {
        const char* name;
        std::uint32_t format;
        std::array<std::uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {"XRGB8888", WL_SHM_FORMAT_XRGB8888, {0x56, 0x34, 0x12, 0xFF}},
        {"ARGB8888", WL_SHM_FORMAT_ARGB8888, {0x56, 0x34, 0x12, 0x80}},
        {"XBGR8888", WL_SHM_FORMAT_XBGR8888, {0x12, 0x34, 0x56, 0xFF}},
        {"ABGR8888", WL_SHM_FORMAT_ABGR8888, {0x12, 0x34, 0x56, 0x00}},
        {"RGBX8888", WL_SHM_FORMAT_RGBX8888, {0xFF, 0x56, 0x34, 0x12}},
        {"RGBA8888", WL_SHM_FORMAT_RGBA8888, {0x80, 0x56, 0x34, 0x12}},
        {"BGRX8888", WL_SHM_FORMAT_BGRX8888, {0xFF, 0x12, 0x34, 0x56}},
        {"BGRA8888", WL_SHM_FORMAT_BGRA8888, {0x80, 0x12, 0x34, 0x56}},
        {"XRGB2101010", WL_SHM_FORMAT_XRGB2101010, {0x59, 0x41, 0x83, 0xC4}},
        {"ARGB2101010", WL_SHM_FORMAT_ARGB2101010, {0x59, 0x41, 0x83, 0x04}},
        {"XBGR2101010", WL_SHM_FORMAT_XBGR2101010, {0x48, 0x40, 0x93, 0xD5}},
        {"ABGR2101010", WL_SHM_FORMAT_ABGR2101010, {0x48, 0x40, 0x93, 0x15}},
        {"RGBX1010102", WL_SHM_FORMAT_RGBX1010102, {0x67, 0x05, 0x0D, 0x12}},
        {"RGBA1010102", WL_SHM_FORMAT_RGBA1010102, {0x64, 0x05, 0x0D, 0x12}},
        {"BGRX1010102", WL_SHM_FORMAT_BGRX1010102, {0x23, 0x01, 0x4D, 0x56}},
        {"BGRA1010102", WL_SHM_FORMAT_BGRA1010102, {0x20, 0x01, 0x4D, 0x56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = imageFromShm(c.bytes, ShmLayout{c.format, 1, 1, 4}, false, WL_OUTPUT_TRANSFORM_NORMAL);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->at(0, 0), 0x123456u);
    }
}

// Rows longer than their pixels (padding the compositor left) are skipped,
// and a y-inverted copy is turned the right way up.
TEST(ShmImage, PaddedRowsAndInvertedCopiesStandUpright) {
    // Two pixels a row, three rows, four bytes of padding after each.
    const std::array<std::uint8_t, 36> bytes = {
        0x01, 0, 0, 0, 0x02, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE,  // row 0
        0x03, 0, 0, 0, 0x04, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE,  // row 1
        0x05, 0, 0, 0, 0x06, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE,  // row 2
    };
    const ShmLayout layout{WL_SHM_FORMAT_XRGB8888, 2, 3, 12};
    const auto upright = imageFromShm(bytes, layout, false, WL_OUTPUT_TRANSFORM_NORMAL);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->pixels, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    const auto inverted = imageFromShm(bytes, layout, true, WL_OUTPUT_TRANSFORM_NORMAL);
    ASSERT_TRUE(inverted);
    EXPECT_EQ(inverted->pixels, (std::vector<std::uint32_t>{5, 6, 3, 4, 1, 2}));
}

// A layout the buffer cannot hold, or one no reader should trust, is
// refused rather than read past the memory's end.
TEST(ShmImage, LayoutsTheBufferCannotHoldAreRefused) {
    struct Case {
        const char* what;
        ShmLayout layout;
        std::size_t bytes;
        bool usable;
    };
    const Case cases[] = {
        {"exactly the pixels", {WL_SHM_FORMAT_XRGB8888, 100, 50, 400}, 400 * 50, true},
        {"the last row without its padding", {WL_SHM_FORMAT_XRGB8888, 100, 50, 512}, 512 * 49 + 400, true},
        {"one byte short", {WL_SHM_FORMAT_XRGB8888, 100, 50, 400}, 400 * 50 - 1, false},
        {"rows shorter than their pixels", {WL_SHM_FORMAT_XRGB8888, 100, 50, 396}, 400 * 50, false},
        {"no pixels", {WL_SHM_FORMAT_XRGB8888, 0, 50, 0}, 400 * 50, false},
        {"a negative height", {WL_SHM_FORMAT_XRGB8888, 100, -1, 400}, 400 * 50, false},
        {"wider than any output", {WL_SHM_FORMAT_XRGB8888, 40000, 1, 160000}, 160000, false},
        {"16 bits a pixel", {WL_SHM_FORMAT_RGB565, 100, 50, 200}, 200 * 50, false},
        {"24 bits a pixel", {WL_SHM_FORMAT_RGB888, 100, 50, 300}, 300 * 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(usableShmLayout(c.layout, c.bytes), c.usable);
        const std::vector<std::uint8_t> memory(c.bytes);
        EXPECT_EQ(imageFromShm(memory, c.layout, false, WL_OUTPUT_TRANSFORM_NORMAL).has_value(), c.usable);
    }
}

}  // namespace
