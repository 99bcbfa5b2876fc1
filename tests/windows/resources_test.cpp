// sszek.scr's identity as Windows reads it: the description that marks it as
// a screen saver, the name the settings dialog lists, and its icon.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path saver = SSZEK_BIN_DIR "/sszek.scr";

TEST(WindowsSaverResources, DescribedAsTheScreenSaverZek) {
    const std::wstring file = std::filesystem::absolute(saver).wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<unsigned char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, info.data()));
    wchar_t* text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileDescription",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::wstring(text), L"SCRNSAVE:ZEK");
}

TEST(WindowsSaverResources, ListedAsZekWithItsIcon) {
    const std::wstring file = std::filesystem::absolute(saver).wstring();
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    wchar_t name[64] = {};
    EXPECT_GT(LoadStringW(module, 1, name, 64), 0);
    EXPECT_EQ(std::wstring(name), L"ZEK");
    HRSRC icon = FindResourceW(module, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
    EXPECT_NE(icon, nullptr);
    FreeLibrary(module);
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
    const std::string xml(text, SizeofResource(module, manifest));
    EXPECT_NE(xml.find(">PerMonitorV2"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">true/pm<"), std::string::npos) << "nothing for Windows 8.1: " << xml;
    FreeLibrary(module);
}

}  // namespace
