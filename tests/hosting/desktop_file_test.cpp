// --desktop FILE: a file that is not a readable, whole PNG picture of a
// sensible size is refused with one line and status 1 before anything is
// shown or written; a picture smaller or larger than the screen is used.
#include "hosting_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

namespace sszek::test {
namespace {

namespace fs = std::filesystem;

void putU32(std::string& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>(v >> shift));
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putU32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    putU32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A PNG of grey pixels (or one-bit pixels), every checksum right.
std::string png(std::uint32_t width, std::uint32_t height, int bitDepth = 8) {
    std::string header;
    putU32(header, width);
    putU32(header, height);
    header += {static_cast<char>(bitDepth), 0, 0, 0, 0};
    const std::size_t rowBytes = 1 + (static_cast<std::size_t>(width) * bitDepth + 7) / 8;
    std::string rows(rowBytes * height, '\0');
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (i % rowBytes) rows[i] = static_cast<char>(0x80);
    uLongf size = compressBound(rows.size());
    std::string idat(size, '\0');
    compress2(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 9);
    idat.resize(size);
    std::string file = "\x89PNG\r\n\x1a\n";
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", idat);
    putChunk(file, "IEND", "");
    return file;
}

struct Result {
    int status;
    std::string errors;
};

Result recordWith(const TempDir& dir, const std::string& desktop, bool asAnotherUser = false) {
    const auto err = dir.path() / "err";
    std::vector<std::string> argv = {sszekPath(), "--record", (dir.path() / "out").string(), "--duration", "1",
                                     "--size", "640x480", "--desktop", desktop};
    if (asAnotherUser)
        // Root reads every file; the file is unreadable to anyone else.
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return {runWithError(argv, err), readFile(err)};
}

TEST(DesktopFile, BadFilesAreRefusedInOneLineBeforeAnythingIsWritten) {
    TempDir dir;
    const fs::path d = dir.path();
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(d / name, std::ios::binary) << bytes;
        return (d / name).string();
    };
    std::string badChecksum = png(64, 48);
    badChecksum[20] ^= 1;  // inside the header's data
    std::string badPixels = png(64, 48);
    badPixels[badPixels.size() - 20] ^= 0x55;  // inside the IDAT's data
    std::string zeroWidth;
    {
        zeroWidth = png(64, 48);
        std::string header;
        putU32(header, 0);
        putU32(header, 48);
        header += {8, 0, 0, 0, 0};
        std::string fixed = "\x89PNG\r\n\x1a\n";
        putChunk(fixed, "IHDR", header);
        zeroWidth = fixed + zeroWidth.substr(8 + 25);
    }
    const std::string good = png(64, 48);
    ::mkfifo((d / "fifo").c_str(), 0644);
    fs::create_directories(d / "folder");
    const std::string unreadable = write("unreadable.png", good);
    ::chmod(unreadable.c_str(), 0);

    struct Case {
        std::string file;
        std::string says;
        bool asAnotherUser = false;
    };
    const Case cases[] = {
        {write("text.png", "just some words\n"), "not a PNG picture"},
        {write("photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(200, 'x')), "not a PNG picture"},
        {write("empty.png", ""), "not a PNG picture"},
        {"/dev/zero", "not a regular file"},
        {(d / "fifo").string(), "not a regular file"},
        {(d / "folder").string(), "not a regular file"},
        {(d / "missing.png").string(), "cannot read: no such file or directory"},
        {unreadable, "cannot read: permission denied", ::geteuid() == 0},
        {write("checksum.png", badChecksum), "bad checksum in its IHDR chunk"},
        {write("pixels.png", badPixels), "bad checksum in its IDAT chunk"},
        {write("zero.png", zeroWidth), "no pixels (0 x 48)"},
        {write("cut.png", good.substr(0, good.size() - 30)), "damaged PNG picture"},
        // 96 KB of one-bit pixels that would decode to gigabytes.
        {write("huge.png", png(23000, 23000, 1)), "23000 x 23000 pixels, far larger than the screen (640 x 480)"},
    };
    for (const Case& c : cases) {
        fs::remove_all(d / "out");
        const Result r = recordWith(dir, c.file, c.asAnotherUser);
        EXPECT_EQ(r.status, 1) << c.file << ": " << r.errors;
        EXPECT_EQ(r.errors.rfind("sszek: ", 0), 0u) << r.errors;
        EXPECT_NE(r.errors.find(c.says), std::string::npos) << c.file << ": " << r.errors;
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        EXPECT_FALSE(fs::exists(d / "out") && !fs::is_empty(d / "out")) << c.file << ": frames were written";
    }
}

TEST(DesktopFile, PicturesSmallerOrLargerThanTheScreenAreUsed) {
    TempDir dir;
    for (const auto& [w, h] : {std::pair{64, 48}, std::pair{2000, 1500}, std::pair{2560, 1920}}) {
        const fs::path file = dir.path() / "desktop.png";
        std::ofstream(file, std::ios::binary) << png(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        fs::remove_all(dir.path() / "out");
        const Result r = recordWith(dir, file.string());
        EXPECT_EQ(r.status, 0) << w << "x" << h << ": " << r.errors;
        EXPECT_EQ(r.errors, "");
    }
}

}  // namespace
}  // namespace sszek::test
