// sszek.scr's identity as Windows reads it: the description that marks it as
// a screen saver, the name the settings dialog lists, and its icon.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/program_icon.h"

namespace {

// The tests read the built sszek.scr as a file and never run it. One asks the version API for its
// description; the others map it with LoadLibraryExW and look up its string, icon and manifest by
// number. The icon test goes on to have Windows draw the icon and compares the result with
// programIcon().
const std::filesystem::path saver = SSZEK_BIN_DIR "/sszek.scr";

TEST(WindowsSaverResources, DescribedAsTheScreenSaverZek) {
    const std::wstring file = std::filesystem::absolute(saver).wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<unsigned char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, info.data()));
    // VerQueryValueW sets this to point into info, so it is valid only as long as that buffer is.
    wchar_t* text = nullptr;
    UINT length = 0;
    // The block is named by language and code page in hexadecimal: 0409 is US English, 04B0 is
    // 1200, Unicode.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileDescription",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::wstring(text), L"SCRNSAVE:ZEK");
}

TEST(WindowsSaverResources, ListedAsZekWithItsIcon) {
    const std::wstring file = std::filesystem::absolute(saver).wstring();
    // Mapped as data, the file runs no code of its own; the handle serves for looking up
    // resources.
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    wchar_t name[64] = {};
    EXPECT_GT(LoadStringW(module, 1, name, 64), 0);
    EXPECT_EQ(std::wstring(name), L"ZEK");
    HRSRC icon = FindResourceW(module, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
    EXPECT_NE(icon, nullptr);
    FreeLibrary(module);
}

// The file's icon, which is also the window's (its class icon), as Windows
// draws it: pixel for pixel the picture the X window shows as its icon.
TEST(WindowsSaverResources, ItsIconIsThePictureOfTheXWindowsIcon) {
    const sszek::platform::Image expected = sszek::shell::programIcon();
    const std::wstring file = std::filesystem::absolute(saver).wstring();
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    HICON icon = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, expected.width, expected.height, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr) << "no icon of " << expected.width << "x" << expected.height;
    ICONINFO info{};
    // GetIconInfo makes two new bitmaps, colour and mask, which the caller must delete apart from
    // the icon itself.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAPINFO want{};
    want.bmiHeader.biSize = sizeof want.bmiHeader;
    want.bmiHeader.biWidth = expected.width;
    want.bmiHeader.biHeight = -expected.height;  // top row first
    want.bmiHeader.biPlanes = 1;
    want.bmiHeader.biBitCount = 32;
    want.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(expected.pixels.size());
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, info.hbmColor, 0, expected.height, pixels.data(), &want, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // A row of the mask has one bit per pixel, padded to whole 32-bit words: a width of 32 takes 4
    // bytes, 48 takes 8.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(expected.height) * 4 * ((expected.width + 31) / 32));
    BITMAPINFO maskInfo = want;
    maskInfo.bmiHeader.biBitCount = 1;
    HDC maskDc = GetDC(nullptr);
    GetDIBits(maskDc, info.hbmMask, 0, expected.height, mask.data(), &maskInfo, DIB_RGB_COLORS);
    ReleaseDC(nullptr, maskDc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    FreeLibrary(module);
    // Checked only after the handles are released, since a failed ASSERT leaves the test at once.
    ASSERT_EQ(rows, expected.height);
    int differ = 0;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            // Drops the top byte, which is no part of the colour, and leaves 0xRRGGBB.
            const std::uint32_t got = pixels[static_cast<std::size_t>(y) * expected.width + x] & 0xFFFFFFu;
            // Each mismatch counts but only the first five are printed: with 7 wrong pixels differ
            // ends at 7 after five messages.
            if (got != expected.at(x, y) && differ++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << " instead of "
                              << expected.at(x, y);
        }
    EXPECT_EQ(differ, 0) << "pixels differ";
    // Opaque, as the X window's icon is.
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), static_cast<long>(mask.size())) << "some pixels are see-through";
}

TEST(WindowsSaverResources, DeclaredAwareOfEachMonitorsDpi) {
    // Without it the system would scale the show's window on a monitor of
    // another DPI, and tell it 96 DPI everywhere.
    const std::wstring file = std::filesystem::absolute(saver).wstring();
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_MANIFEST));
    ASSERT_NE(manifest, nullptr) << "no manifest for the system to read at the start";
    HGLOBAL loaded = LoadResource(module, manifest);
    const auto* text = static_cast<const char*>(LockResource(loaded));
    // A resource has no terminating zero, so its length must come from SizeofResource.
    const std::string xml(text, SizeofResource(module, manifest));
    // The closing bracket is left out, so that other values may follow PerMonitorV2 in the
    // element; the older setting below must match whole.
    EXPECT_NE(xml.find(">PerMonitorV2"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">true/pm<"), std::string::npos) << "nothing for Windows 8.1: " << xml;
    FreeLibrary(module);
}

}  // namespace
