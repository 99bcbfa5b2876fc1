// --desktop FILE: a file that is not a readable, whole PNG picture of a
// sensible size is refused with one line and status 1 before anything is
// shown or written; a picture smaller or larger than the screen is used.
#include "hosting_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>

namespace sszek::test {
namespace {

namespace fs = std::filesystem;

// Appends v in big-endian order, highest byte first, and the cast to char keeps just the low 8
// bits of each shifted value. 640 is 0x00000280, so it goes out as 00 00 02 80.
void putU32(std::string& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>(v >> shift));
}

// One chunk: length, type, data and its right checksum.
std::string chunk(const std::string& type, const std::string& data) {
    // The length counts the data alone, while the checksum covers type and data but not the
    // length. An empty chunk is therefore still 12 bytes, which the byte offsets in the tests
    // below rely on. The type is not checked, so a test can pass a name that PNG forbids.
    std::string out;
    putU32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    putU32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    return out;
}

// The defaults describe the 64 x 48 eight-bit grey picture that rows(48, 64) fills, so a test
// names just the field it wants to change. Field order matters: some callers fill the struct by
// position, as in {13, 13, 8, 0, 1}.
struct Header {
    std::uint32_t width = 64;
    std::uint32_t height = 48;
    int bitDepth = 8;
    int colourType = 0;
    int interlace = 0;
};

std::string ihdr(const Header& h) {
    std::string data;
    putU32(data, h.width);
    putU32(data, h.height);
    // The two fixed zeros are the compression and filter methods. With the two four-byte sizes
    // before them, the five bytes here bring the data to 13 bytes and the whole chunk to 25.
    data += {static_cast<char>(h.bitDepth), static_cast<char>(h.colourType), 0, 0, static_cast<char>(h.interlace)};
    return chunk("IHDR", data);
}

// Rows of `rowBytes` bytes after their filter-type byte, mid grey.
std::string rows(std::size_t count, std::size_t rowBytes, char filterType = 0) {
    // rows(48, 64) gives 48 x 65 = 3120 bytes, since each row carries its filter byte in front.
    // The count includes no other padding, so callers must round a row up to whole bytes
    // themselves.
    std::string out;
    for (std::size_t y = 0; y < count; ++y) out += filterType + std::string(rowBytes, static_cast<char>(0x80));
    return out;
}

std::string deflated(const std::string& raw) {
    // size goes in as the room available and comes back as the length written. compressBound gives
    // an upper limit for this input, so the output fits, and the resize then cuts off the unused
    // tail, which would otherwise end up inside the IDAT chunk.
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
    out.resize(size);
    return out;
}

// Puts the eight-byte signature in front and joins the chunks exactly as given. Order, repetition
// and presence are not checked, which is what lets the tests build pictures with missing, doubled
// or misplaced chunks.
std::string pngOf(const std::vector<std::string>& chunks) {
    std::string file = "\x89PNG\r\n\x1a\n";
    for (const std::string& c : chunks) file += c;
    return file;
}

// A PNG of grey pixels (or one-bit pixels), every checksum right.
std::string png(std::uint32_t width, std::uint32_t height, int bitDepth = 8) {
    // Bits per row are rounded up to whole bytes: 23000 one-bit pixels need (23000 + 7) / 8 = 2875
    // bytes. The width is widened before the multiplication so that a large one cannot wrap at 32
    // bits.
    const std::string pixels = rows(height, (static_cast<std::size_t>(width) * bitDepth + 7) / 8);
    return pngOf({ihdr({width, height, bitDepth}), chunk("IDAT", deflated(pixels)), chunk("IEND", "")});
}

struct Result {
    int status;
    std::string errors;
};

// Records one second at 640x480 into "out" under dir, with the given file as the desktop. Callers
// that look at "out" or reuse dir must clear it between runs.
Result recordWith(const TempDir& dir, const std::string& desktop, bool asAnotherUser = false) {
    const auto err = dir.path() / "err";
    std::vector<std::string> argv = {sszekPath(),  "--record",  (dir.path() / "out").string(),
                                     "--duration", "1",         "--size",
                                     "640x480",    "--desktop", desktop};
    if (asAnotherUser)
        // Root reads every file; the file is unreadable to anyone else.
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    // A braced list is evaluated left to right, so the program has been run before its error file
    // is read. Passing the two as ordinary function arguments would not guarantee that order.
    return {runWithError(argv, err), readFile(err)};
}

TEST(DesktopFile, BadFilesAreRefusedInOneLineBeforeAnythingIsWritten) {
    TempDir dir;
    const fs::path d = dir.path();
    auto write = [&](const char* name, const std::string& bytes) {
        // The temporary stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before its path is handed on.
        std::ofstream(d / name, std::ios::binary) << bytes;
        return (d / name).string();
    };
    std::string badChecksum = png(64, 48);
    // The signature, length and type take 16 bytes and the width four more, so byte 20 is the top
    // byte of the height. The height becomes 0x01000030, yet the case expects the checksum to be
    // blamed, not the size.
    badChecksum[20] ^= 1;  // inside the header's data
    std::string badPixels = png(64, 48);
    // The file ends with the 12-byte IEND chunk and the IDAT's four-byte checksum, so 20 from the
    // end is the fourth-last byte of the IDAT's data. The chunk's checksum is left as it was and
    // no longer matches.
    badPixels[badPixels.size() - 20] ^= 0x55;  // inside the IDAT's data
    // Every checksum here is right, so the zero width is what has to be noticed.
    const std::string zeroWidth = pngOf({ihdr({0, 48}), chunk("IDAT", deflated("")), chunk("IEND", "")});
    const std::string good = png(64, 48);
    ::mkfifo((d / "fifo").c_str(), 0644);
    fs::create_directories(d / "folder");
    // The content is a good picture and is written before the mode is cleared, so permission is
    // the only thing that can stop it being read.
    const std::string unreadable = write("unreadable.png", good);
    ::chmod(unreadable.c_str(), 0);

    struct Case {
        std::string file;
        std::string says;
        bool asAnotherUser = false;
    };
    // The files are written while this table is being built, so they all exist before the first
    // run. The switch to another user is made just when the test runs as root; for an ordinary
    // user mode 0 already denies reading. In cut.png the 30 missing bytes are the IEND chunk, the
    // IDAT's checksum and the last 14 bytes of its data.
    const Case cases[] = {
        {write("text.png", "just some words\n"), "not a PNG picture"},
        {write("photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(200, 'x')),
         "not a PNG picture"},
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
        // Clears the previous case's output, so that frames found below can come only from this
        // run.
        fs::remove_all(d / "out");
        const Result r = recordWith(dir, c.file, c.asAnotherUser);
        EXPECT_EQ(r.status, 1) << c.file << ": " << r.errors;
        // rfind with position 0 can match only at the start, so this checks the prefix.
        EXPECT_EQ(r.errors.rfind("sszek: ", 0), 0u) << r.errors;
        EXPECT_NE(r.errors.find(c.says), std::string::npos) << c.file << ": " << r.errors;
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        // An empty output directory is accepted; anything inside it counts as a written frame.
        EXPECT_FALSE(fs::exists(d / "out") && !fs::is_empty(d / "out")) << c.file << ": frames were written";
    }
}

TEST(DesktopFile, PicturesSmallerOrLargerThanTheScreenAreUsed) {
    TempDir dir;
    // The largest picture has 16 times the pixels of the 640 x 480 screen and must still be taken,
    // unlike the 23000 x 23000 one refused above.
    for (const auto& [w, h] : {std::pair{64, 48}, std::pair{2000, 1500}, std::pair{2560, 1920}}) {
        const fs::path file = dir.path() / "desktop.png";
        std::ofstream(file, std::ios::binary) << png(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        fs::remove_all(dir.path() / "out");
        const Result r = recordWith(dir, file.string());
        EXPECT_EQ(r.status, 0) << w << "x" << h << ": " << r.errors;
        // Success must also be silent: a warning on the error stream fails the test even with
        // status 0.
        EXPECT_EQ(r.errors, "");
    }
}

// What a PNG reader cannot decode is named for what it is, never "out of
// memory", and nothing of the file's own bytes reaches the terminal raw.
TEST(DesktopFile, PicturesThatCannotBeDecodedAreRefusedForWhatIsWrong) {
    TempDir dir;
    const std::string pixels = rows(48, 64);
    const std::string idat = deflated(pixels);
    const std::string iend = chunk("IEND", "");
    // The pixel data stays that of the default header, so it often does not fit the changed one.
    // The messages expected below name the header's fault, which must therefore be found before
    // any mismatch in the pixels.
    const auto withHeader = [&](const Header& h) { return pngOf({ihdr(h), chunk("IDAT", idat), iend}); };
    const auto withPixels = [&](const std::string& data) { return pngOf({ihdr({}), chunk("IDAT", data), iend}); };
    std::string badZlibHeader = idat;
    // Turns the first zlib byte from 0x78 into 0x07, which breaks the stream's own header check.
    // The chunk is built afterwards, so its checksum is right and the fault shows up only on
    // decompression.
    badZlibHeader[0] ^= 0x7F;
    // Varied pixels, so the compressed stream is long; then bit flips all
    // through it, past its header, with the chunk's checksum made right.
    std::string varied;
    for (int y = 0; y < 48; ++y) {
        // Filter type 0 starts each row, so the undamaged data would be a valid picture.
        varied += '\0';
        for (int x = 0; x < 64; ++x) varied += static_cast<char>((x * 7 + y * 13) ^ (x * y));
    }
    std::string flipped = deflated(varied);
    // Stepping by 5 moves the flipped bit through all eight positions: bytes 4, 9, 14 and 19 lose
    // bits 4, 1, 6 and 3, and so on.
    for (std::size_t i = 4; i < flipped.size(); i += 5) flipped[i] ^= static_cast<char>(1 << (i % 8));
    std::string badChecksum = pngOf({ihdr({})});
    // Written by hand because chunk() would compute a right checksum. The explicit length of 12
    // keeps the zero bytes, at the first of which a plain literal would end. The name is invalid
    // too, so the expected message also fixes that the checksum is judged before the name.
    badChecksum += std::string("\0\0\0\0\x1b[2J\0\0\0\0", 12);  // an empty chunk, checksum 0
    // substr(8) drops the second signature, leaving just the chunks to append.
    badChecksum += pngOf({chunk("IDAT", idat), iend}).substr(8);

    struct Case {
        std::string name;
        std::string bytes;
        std::string says;
    };
    // The expected text holds a literal backslash and "x1b", not the escape byte. In short.png the
    // stream is whole but holds 24 of the 48 rows, 24 x 65 = 1560 bytes; in no-end.png all pixels
    // are there and only the stream's last four bytes are missing. The c1 name is split into two
    // literals because the 2 would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"depth3.png", withHeader({.bitDepth = 3}), "(its header gives a bit depth of 3; PNG has 1, 2, 4, 8 and 16)"},
        {"type5.png", withHeader({.colourType = 5}), "(its header gives colour type 5; PNG has 0, 2, 3, 4 and 6)"},
        {"rgb4.png", withHeader({.bitDepth = 4, .colourType = 2}),
         "(its header gives colour type 2 (RGB) with bit depth 4; that colour type has 8 or 16)"},
        {"interlace2.png", withHeader({.interlace = 2}), "(its header gives interlace method 2; PNG has 0 and 1)"},
        {"wide.png", withHeader({.width = 0x80000040}), "width of 2147483712 pixels, more than PNG allows"},
        {"palette.png", withHeader({.colourType = 3}),
         "(its header gives colour type 3 (palette), but no PLTE chunk comes before its pixels)"},
        {"no-idat.png", pngOf({ihdr({}), iend}), "(no IDAT chunk, so no pixels)"},
        {"critical.png", pngOf({ihdr({}), chunk("QQQQ", "x"), chunk("IDAT", idat), iend}),
         "(its QQQQ chunk, which PNG does not define and a reader must not skip)"},
        {"cut-stream.png", withPixels(idat.substr(0, idat.size() / 2)), "(its pixel data stops after "},
        {"short.png", withPixels(deflated(pixels.substr(0, pixels.size() / 2))),
         "(its pixel data stops after 1560 of the 3120 bytes that its 64 x 48 pixels need)"},
        {"split.png",
         pngOf({ihdr({}), chunk("IDAT", idat.substr(0, 8)), chunk("tEXt", std::string("a\0b", 3)),
                chunk("IDAT", idat.substr(8)), iend}),
         "its tEXt chunk comes between IDAT chunks, which PNG keeps together)"},
        {"no-end.png", withPixels(idat.substr(0, idat.size() - 4)),
         "(its compressed pixel data does not end in its IDAT chunks)"},
        {"two-palettes.png", pngOf({ihdr({}), chunk("PLTE", "123"), chunk("PLTE", "123"), chunk("IDAT", idat), iend}),
         "(a second PLTE chunk; a PNG picture has one palette)"},
        {"empty-palette.png",
         pngOf({ihdr({.colourType = 2}), chunk("PLTE", ""), chunk("IDAT", deflated(rows(48, 64 * 3))), iend}),
         "(an empty PLTE chunk; a palette is 1 to 256 colours of 3 bytes each)"},
        {"zlib.png", withPixels(badZlibHeader), "(its compressed pixel data is broken: incorrect header check)"},
        {"flips.png", withPixels(flipped), "(its compressed pixel data is broken: "},
        {"filter.png", withPixels(deflated(rows(48, 64, 7))),
         "(row 1 of its pixels has filter type 7; PNG has 0 to 4)"},
        {"name.png", pngOf({ihdr({}), chunk("\x1b[2J", ""), chunk("IDAT", idat), iend}),
         "(a chunk named \\x1b[2J; PNG chunk names are four ASCII letters)"},
        {"checksum.png", badChecksum, "(bad checksum in its \\x1b[2J chunk)"},
        // The file's name is shown as it is when it is text, escaped where not.
        {"デスクトップ.png", withHeader({.bitDepth = 3}),
         "picture " + (dir.path() / "デスクトップ.png").string() + ": "},
        {"c1\x9b"
         "2J\xc2\x9b\xff.png",
         withHeader({.bitDepth = 3}), "/c1\\x9b2J\\xc2\\x9b\\xff.png: a damaged"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.path() / c.name;
        std::ofstream(file, std::ios::binary) << c.bytes;
        fs::remove_all(dir.path() / "out");
        const Result r = recordWith(dir, file.string());
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.status, 1) << r.errors;
        EXPECT_EQ(r.errors.rfind("sszek: the desktop picture ", 0), 0u) << r.errors;
        EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
        // Damage must not be reported in the words kept for a picture that is too big for memory.
        EXPECT_EQ(r.errors.find("memory"), std::string::npos) << r.errors;
        // Stops this test here if nothing was printed, since back() on an empty string is
        // undefined.
        ASSERT_FALSE(r.errors.empty());
        EXPECT_EQ(r.errors.back(), '\n');
        // Leaves out the final newline, so a newline anywhere earlier fails the check and the
        // message is held to one line.
        for (std::size_t i = 0; i + 1 < r.errors.size(); ++i) {
            // Where char is signed, bytes from 0x80 up would be negative and fail the comparison,
            // although a UTF-8 file name may legitimately appear in the message.
            const auto b = static_cast<unsigned char>(r.errors[i]);
            EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << int(b) << " at " << i << " of " << r.errors;
        }
    }
}

// A picture too big for the memory there is says so, and exits 1. Not in a
// sanitizer's build, whose shadow memory alone is more address space than
// any such limit allows: sszek could not even start there.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(DesktopFile, APictureTooBigForTheMemoryIsSaidToBeSo) {
    ASSERT_TRUE(haveProgram("prlimit")) << "needs prlimit (util-linux)";
    TempDir dir;
    const fs::path file = dir.path() / "big.png";
    // 4096 x 4096 decodes to 64 MB and is held three times while flattened;
    // the show itself needs about 80 MB of address space.
    std::ofstream(file, std::ios::binary) << png(4096, 4096);
    const auto err = dir.path() / "err";
    // The command is spelled out instead of using recordWith because prlimit has to come first and
    // start sszek under its limit. 160 << 20 is 167772160 bytes: enough for the show, but less
    // than three copies of 64 MB.
    const int status = runWithError(
        {"prlimit", "--as=" + std::to_string(160 << 20), sszekPath(), "--record", (dir.path() / "out").string(),
         "--duration", "1", "--size", "640x480", "--desktop", file.string()},
        err.string());
    const std::string errors = readFile(err);
    EXPECT_EQ(status, 1) << errors;
    EXPECT_EQ(errors, "sszek: the desktop picture " + file.string() +
                          ": not enough memory to decode its 4096 x 4096 pixels; free some memory or give a smaller "
                          "picture\n");
}
#endif

// What a reader takes, odd as it may be, is still used.
TEST(DesktopFile, PicturesAReaderTakesAreUsed) {
    TempDir dir;
    const std::string grey = deflated(rows(48, 64));
    const std::string iend = chunk("IEND", "");
    std::string interlaced;
    // Each entry is one of the seven Adam7 passes: first column and row, then the step across and
    // down. Both counts round up, so {2, 0, 4, 4} gives (13 + 3) / 4 = 4 rows of (11 + 3) / 4 = 3
    // bytes. Together the passes hold 169 pixels, which is 13 x 13, and each pass row has its own
    // filter byte.
    for (const auto& [x, y, dx, dy] :
         {std::array{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}})
        interlaced +=
            rows(static_cast<std::size_t>((13 - y + dy - 1) / dy), static_cast<std::size_t>((13 - x + dx - 1) / dx));
    struct Case {
        std::string name;
        std::string bytes;
    };
    // palette.png uses zeros instead of rows() because its palette has a single colour: the usual
    // 0x80 would be index 128, past its end. In many-idat.png the stream is cut after five bytes
    // with an empty chunk between, so the pieces must be joined before decompression.
    // more-data.png unpacks to 3620 bytes where 3120 are needed, and the surplus is not an error.
    const Case cases[] = {
        {"palette.png", pngOf({ihdr({.colourType = 3}), chunk("PLTE", "\x10\x20\x30"),
                               chunk("IDAT", deflated(std::string(48 * 65, '\0'))), iend})},
        {"rgba16.png",
         pngOf({ihdr({.bitDepth = 16, .colourType = 6}), chunk("IDAT", deflated(rows(48, 64 * 8))), iend})},
        {"interlaced.png", pngOf({ihdr({13, 13, 8, 0, 1}), chunk("IDAT", deflated(interlaced)), iend})},
        // A palette in a grey picture is ignored, whatever its size.
        {"grey-palette.png", pngOf({ihdr({}), chunk("PLTE", "1234567"), chunk("IDAT", grey), iend})},
        // In a colour picture a palette is only a suggestion: a broken one,
        // or one after the pixels, is left unused.
        {"rgb-palette.png",
         pngOf({ihdr({.colourType = 2}), chunk("PLTE", "1234567"), chunk("IDAT", deflated(rows(48, 64 * 3))), iend})},
        {"late-palette.png",
         pngOf({ihdr({.colourType = 2}), chunk("IDAT", deflated(rows(48, 64 * 3))), chunk("PLTE", "123"), iend})},
        {"ancillary.png", pngOf({ihdr({}), chunk("zzZZ", "mine"), chunk("IDAT", grey), iend})},
        {"many-idat.png",
         pngOf({ihdr({}), chunk("IDAT", grey.substr(0, 5)), chunk("IDAT", ""), chunk("IDAT", grey.substr(5)), iend})},
        {"more-data.png", pngOf({ihdr({}), chunk("IDAT", deflated(rows(48, 64) + std::string(500, '\0'))), iend})},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.path() / c.name;
        std::ofstream(file, std::ios::binary) << c.bytes;
        fs::remove_all(dir.path() / "out");
        const Result r = recordWith(dir, file.string());
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.errors;
        EXPECT_EQ(r.errors, "") << c.name;
    }
}

}  // namespace
}  // namespace sszek::test
