// The installed layout, and an installed sszek finding its library through
// its RUNPATH with no environment variable.
#include "hosting_support.h"

#include <gtest/gtest.h>

#include <regex>

namespace sszek::test {
namespace {

TEST(Install, LaysOutTheProgramsLibraryHeaderSettingsAndManualPages) {
    TempDir prefix;
    const auto log = prefix.path() / "install.log";
    ASSERT_EQ(
        runWithError({SSZEK_CMAKE_COMMAND, "--install", SSZEK_BINARY_DIR, "--prefix", (prefix.path() / "usr").string()},
                     log),
        0)
        << readFile(log);
    const auto root = prefix.path() / "usr";
    for (const char* file :
         {"bin/sszek", "bin/zek", "lib/sszek/zekdll2.so", "include/zek.h", "share/xscreensaver/config/sszek.xml",
          "share/man/man6/sszek.6", "share/man/man6/zek.6", "share/icons/hicolor/32x32/apps/sszek.png",
          "share/applications/screensavers/sszek.desktop"})
        EXPECT_TRUE(std::filesystem::is_regular_file(root / file)) << file;

    // The settings dialog lists it as "ZEK", started with --root.
    const std::string xml = readFile(root / "share/xscreensaver/config/sszek.xml");
    EXPECT_NE(xml.find("<screensaver name=\"sszek\" _label=\"ZEK\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<command arg=\"--root\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<_description>"), std::string::npos) << xml;
    // As every other hack's: the option as the program spells it, the
    // updater, and the author's line with its year for the dialog's title.
    EXPECT_NE(xml.find("arg-set=\"--fps\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<xscreensaver-updater />"), std::string::npos) << xml;
    EXPECT_TRUE(std::regex_search(xml, std::regex("\nWritten by [^\n]+; [0-9]{4}\\.\n"))) << xml;

    // Other screen-saver settings find it by its desktop entry, whose icon
    // is the one installed beside it.
    const auto entry = root / "share/applications/screensavers/sszek.desktop";
    const auto validated = prefix.path() / "validate.log";
    EXPECT_EQ(runWithError({"desktop-file-validate", entry.string()}, validated), 0) << readFile(validated);
    const std::string desktop = readFile(entry);
    for (const char* line : {"Name=ZEK\n", "Exec=sszek --root\n", "TryExec=sszek\n", "Icon=sszek\n",
                             "Categories=Screensaver;\n", "Type=Application\n"})
        EXPECT_NE(desktop.find(line), std::string::npos) << line << desktop;

    // The scrolling-aphorism scene loads the library; the loader says where
    // from. No LD_LIBRARY_PATH: only the RUNPATH can find it.
    const auto err = prefix.path() / "err";
    const int status = runWithError({(root / "bin/sszek").string(), "--record", (prefix.path() / "frames").string(),
                                     "--duration", "8", "--scene", "3", "--seed", "1"},
                                    err, {"LD_LIBRARY_PATH=", "LD_DEBUG=libs"});
    EXPECT_EQ(status, 0) << readFile(err);
    const std::string loader = readFile(err);
    EXPECT_NE(loader.find("calling init: " + (root / "bin/../lib/sszek/zekdll2.so").string()), std::string::npos)
        << "the installed sszek did not load its own library";
    EXPECT_FALSE(std::filesystem::is_empty(prefix.path() / "frames"));

    const auto zekErr = prefix.path() / "zek.err";
    EXPECT_EQ(runWithError({(root / "bin/zek").string(), "-n", "2"}, zekErr, {"LD_LIBRARY_PATH="}), 0)
        << readFile(zekErr);
}

}  // namespace
}  // namespace sszek::test
