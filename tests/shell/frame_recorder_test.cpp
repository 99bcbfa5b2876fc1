// PNG frames of a recording: every file decodes to exactly the frame it was
// made from, whatever part of it changed; a frame the same as the last one
// written makes no file; a file that cannot be written leaves nothing, and
// nothing that is not the recording's own is ever written over.
#include "runtime/cairo/cairo_handles.h"
#include "shell/picture_file.h"
#include "shell/png_encoder.h"
#include "shell/recorder.h"
#include "support/temp_dir.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace sszek;
using platform::PixelRect;
namespace fs = std::filesystem;

// A frame as the runtime composes it: rows wider than the picture.
struct Frame {
    // The stride is in bytes, while the pixels are stored as 32-bit words. A row has three words
    // more than the picture: a width of 37 gives 40 words, or 160 bytes.
    int width, height, stride;
    std::vector<std::uint32_t> words;
    Frame(int w, int h) : width(w), height(h), stride((w + 3) * 4), words(static_cast<std::size_t>(h) * (w + 3)) {
        // The padding gets a colour of its own, so code that takes rows to be packed without gaps
        // would bring it into the picture and fail the comparison.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w + 3; ++x) at(x, y) = x < w ? 0x000040u : 0xDEADBEEFu;  // padding is not picture
    }
    // Dividing the stride by 4 turns bytes into words. An x from width to width + 2 reaches the
    // padding, which the constructor uses.
    std::uint32_t& at(int x, int y) { return words[static_cast<std::size_t>(y) * (stride / 4) + x]; }
    // The result points into the vector and owns nothing, so the Frame must outlive its use.
    platform::FrameBuffer buffer() { return {reinterpret_cast<std::uint8_t*>(words.data()), width, height, stride}; }
    // There is no clipping: the rectangle must lie within the picture, or the padding or memory
    // outside the vector is written.
    void fill(PixelRect r, std::uint32_t colour) {
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) at(x, y) = colour;
    }
};

// Reads the PNG bytes back through cairo, from memory, into an image of plain 24-bit colours that
// can be compared with the frame.
platform::Image decode(const std::vector<std::uint8_t>& png) {
    struct Reader {
        const std::vector<std::uint8_t>& data;
        std::size_t at = 0;
    } reader{png};
    // cairo calls the function repeatedly, each time for the next piece, and finishes before it
    // returns, so the reader can live on the stack.
    const runtime::CairoSurface owned(cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            // A piece must be delivered in full. A file that ends too early is therefore reported
            // as a read error, which the status check below turns into a test failure.
            if (r->at + length > r->data.size()) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(r->data.begin() + static_cast<std::ptrdiff_t>(r->at), length, out);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader));
    // ASSERT macros cannot be used in a function that returns a value, so a failure here is noted
    // and the work goes on.
    cairo_surface_t* s = owned.get();
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_format(s), CAIRO_FORMAT_RGB24);  // no alpha in the file
    platform::Image img{cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), {}};
    // cairo may make its rows longer than the picture is wide, so each row is found by its byte
    // offset before the pixels are read as words. The top byte is unused in this format and is
    // masked off.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    return img;
}

// The size is asserted first because the loops index the decoded image by the frame's own size. A
// failed assertion leaves only this function, not the calling test.
void expectFileShows(const std::vector<std::uint8_t>& png, Frame& frame) {
    const platform::Image img = decode(png);
    ASSERT_EQ(img.width, frame.width);
    ASSERT_EQ(img.height, frame.height);
    // Counting the wrong pixels gives one failure per picture instead of one per pixel.
    long wrong = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) wrong += img.at(x, y) != (frame.at(x, y) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0);
}

TEST(PngEncoder, EachFileIsTheFrameWhateverChanged) {
    // Sizes around the band height, and a change in one row, across bands,
    // at the edges, in the last short band and all over.
    for (const auto& [w, h] : {std::pair{37, 50}, std::pair{640, 16}, std::pair{5, 1}, std::pair{200, 33}}) {
        // One encoder serves all the changes at a size, so each file also depends on what was kept
        // from the updates before it. An error that carries over from one update shows in a later
        // file.
        Frame frame(w, h);
        shell::PngEncoder encoder;
        const PixelRect whole{0, 0, w, h};
        ASSERT_TRUE(encoder.update(frame.buffer(), {&whole, 1}));
        expectFileShows(encoder.file(), frame);
        // The seed comes from the size, 37050 for 37 x 50, so a failure repeats with the same
        // colours.
        std::mt19937 random(static_cast<unsigned>(w * 1000 + h));
        // The rectangles stay inside even the smallest frame, as fill() needs: at width 5 the
        // third-width column starts at 1 and is 2 wide.
        const std::vector<PixelRect> changes = {
            {0, 0, 1, 1}, {w - 1, h - 1, 1, 1}, {0, h / 2, w, 1}, {w / 3, 0, w / 3 + 1, h}, {0, h - 1, w, 1}, whole};
        for (const PixelRect& r : changes) {
            const std::uint32_t colour = random() & 0xFFFFFF;
            frame.fill(r, colour);
            ASSERT_TRUE(encoder.update(frame.buffer(), {&r, 1})) << r.x << "," << r.y;
            expectFileShows(encoder.file(), frame);
        }
        // Noise, which compresses badly, in two rectangles at once.
        const PixelRect two[] = {{0, 0, w, (h + 1) / 2}, {w / 2, h / 2, w - w / 2, h - h / 2}};
        // For odd heights the two rectangles share a row: at 200 x 33 the first covers rows 0 to
        // 16 and the second starts at row 16, column 100. The encoder is handed overlapping damage
        // there.
        for (const PixelRect& r : two)
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x) frame.at(x, y) = random() & 0xFFFFFF;
        ASSERT_TRUE(encoder.update(frame.buffer(), two));
        expectFileShows(encoder.file(), frame);
    }
}

// The result of update() tells whether the picture changed, not whether damage was reported; the
// recorder's rule of one file per changed frame needs that difference.
TEST(PngEncoder, DamageWithoutChangeIsNoNewFrame) {
    Frame frame(64, 40);
    shell::PngEncoder encoder;
    const PixelRect whole{0, 0, 64, 40};
    ASSERT_TRUE(encoder.update(frame.buffer(), {&whole, 1}));
    EXPECT_FALSE(encoder.update(frame.buffer(), {&whole, 1}));
    // In a frame 64 wide, x 70 begins past the right edge, and -9 with a width of 4 ends at -5,
    // before the first pixel.
    const PixelRect none[] = {{10, 10, 0, 5}, {70, 0, 5, 5}, {-9, -9, 4, 4}};  // empty or outside
    EXPECT_FALSE(encoder.update(frame.buffer(), none));
    // A frame of another size is a new picture whatever the damage says.
    Frame wider(65, 40);
    // No rectangle is passed at all, so only the new width can tell the encoder that everything
    // must be encoded again.
    EXPECT_TRUE(encoder.update(wider.buffer(), {}));
    expectFileShows(encoder.file(), wider);
}

// Gives each test a folder of its own, named by process and test so that parallel runs do not
// meet, and removes it afterwards.
class RecorderFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sszek-frames-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run may have left but does not create the folder: the recorder
        // makes it, or the test does so itself.
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Names are sorted because a directory iterator promises no order. Folders and hidden names
    // are included, so the list and stray passing files show up. The folder must exist, or the
    // iterator throws.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

// Four pictures lead to two files: the one at 40 is unchanged, and the second at 1234 replaces the
// first. Both the count and the list take that moment once.
TEST_F(RecorderFolder, WritesOneFilePerChangedFrameNamedByItsTimeAndListsIt) {
    shell::FrameRecorder recorder(dir_.string());
    Frame frame(30, 20);
    recorder.frame(0, frame.buffer());
    recorder.frame(40, frame.buffer());  // the same picture: no file
    const PixelRect dot{3, 4, 1, 1};
    frame.fill(dot, 0xFFFFFF);
    recorder.frame(1234, frame.buffer(), {&dot, 1});
    // A second picture at the same moment takes the first one's place.
    frame.fill(dot, 0x00FF00);
    recorder.frame(1234, frame.buffer(), {&dot, 1});
    EXPECT_EQ(recorder.framesWritten(), 2);
    EXPECT_EQ(files(), (std::vector<std::string>{".sszek-frames", "00000000.png", "00001234.png"}));
    EXPECT_EQ(shell::readFrameList(dir_), (std::vector<std::string>{"00000000.png", "00001234.png"}));
    // Reading the file back shows which picture stayed: the dot is green, from the second one, and
    // its neighbour still has the background colour.
    const platform::Image last = shell::readPng((dir_ / "00001234.png").string());
    EXPECT_EQ(last.at(3, 4), 0x00FF00u);
    EXPECT_EQ(last.at(4, 4), 0x000040u);
}

TEST_F(RecorderFolder, WhatComesInTheWayOfAFrameIsLeftAsItIs) {
    // Put there once the recording has begun, where its next frame goes.
    struct Case {
        const char* name;
        std::function<void(const fs::path& at, const fs::path& elsewhere)> put;
        const char* says;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directories(at / "inside"); },
         "a folder is in the way of the frame"},
        {"a link", [](const fs::path& at, const fs::path& e) { fs::create_symlink(e, at); },
         "a symbolic link is in the way of the frame"},
        {"a dangling link", [](const fs::path& at, const fs::path& e) { fs::create_symlink(e / "none", at); },
         "a symbolic link is in the way of the frame"},
        {"someone's file", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "mine"; },
         "a file this recording did not write is in the way of the frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture clears the folder once per test, not per case, so each case has to start
        // afresh here.
        fs::remove_all(dir_);
        // This is a plain file beside the test's folder, so a path below it, as the dangling link
        // uses, cannot exist.
        const fs::path elsewhere = dir_.string() + "-elsewhere";
        fs::remove_all(elsewhere);
        { std::ofstream(elsewhere) << "precious"; }
        shell::FrameRecorder recorder(dir_.string());
        Frame frame(8, 6);
        recorder.frame(0, frame.buffer());
        const fs::path next = dir_ / "00005000.png";
        c.put(next, elsewhere);
        // symlink_status looks at the entry itself, so a dangling link is seen as a link and not
        // as a missing file.
        const auto before = fs::symlink_status(next).type();
        // Without a changed pixel the recorder would write no file and never meet what is in the
        // way.
        frame.fill({0, 0, 1, 1}, 0xFFFFFF);
        try {
            recorder.frame(5000, frame.buffer());
            ADD_FAILURE() << "the frame was written";
        } catch (const shell::FrameWriteError& e) {
            const std::string line = e.what();
            EXPECT_EQ(line, "sszek: " + std::string(c.says) + " " + next.string() +
                                ", and the recording does not replace it; move it away or record into another folder")
                << line;
        }
        EXPECT_EQ(fs::symlink_status(next).type(), before);
        // The link points at this file, so writing through it would have replaced the text.
        EXPECT_EQ(sszek::test::readFile(elsewhere), "precious");
        // No passing file stays.
        for (const std::string& name : files()) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        // It lies outside the folder that TearDown removes.
        fs::remove(elsewhere);
    }
}

// writeFileWhole returns 0 or an error number. After a failure neither the target nor a passing
// file may be left behind.
TEST_F(RecorderFolder, AFileThatCannotBeWrittenLeavesNothing) {
    fs::create_directories(dir_);
    const std::vector<std::uint8_t> bytes(1000, 7);
    // A name that is a folder cannot be renamed over.
    fs::create_directories(dir_ / "taken.png" / "inside");
    // Only failure is required, not a particular error number.
    EXPECT_NE(shell::writeFileWhole((dir_ / "taken.png").string(), bytes), 0);
    // A folder that does not exist.
    EXPECT_EQ(shell::writeFileWhole((dir_ / "missing" / "x.png").string(), bytes), ENOENT);
    // Also shows that the missing folder was not created on the way.
    EXPECT_EQ(files(), (std::vector<std::string>{"taken.png"}));
    // And a good one is whole, with no passing file left.
    EXPECT_EQ(shell::writeFileWhole((dir_ / "good.png").string(), bytes), 0);
    EXPECT_EQ(fs::file_size(dir_ / "good.png"), 1000u);
    EXPECT_EQ(files(), (std::vector<std::string>{"good.png", "taken.png"}));
}

// Replace::Nothing refuses any name already in use, while Replace::PlainFile gives way for a plain
// file but still not for a link.
TEST_F(RecorderFolder, AWholeFileReplacesOnlyWhatItMay) {
    fs::create_directories(dir_);
    const std::vector<std::uint8_t> bytes(10, 7);
    std::ofstream(dir_ / "file") << "old";
    std::ofstream(dir_ / "target") << "precious";
    // The target is relative and so resolves within the link's own folder, to the file written
    // just above.
    fs::create_symlink("target", dir_ / "link");
    using shell::Replace;
    EXPECT_EQ(shell::writeFileWhole((dir_ / "file").string(), bytes, Replace::Nothing), EEXIST);
    EXPECT_EQ(shell::writeFileWhole((dir_ / "link").string(), bytes, Replace::Nothing), EEXIST);
    EXPECT_EQ(shell::writeFileWhole((dir_ / "link").string(), bytes, Replace::PlainFile), EEXIST);
    EXPECT_EQ(sszek::test::readFile(dir_ / "file"), "old");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    EXPECT_EQ(sszek::test::readFile(dir_ / "target"), "precious");
    // The same file that was refused under Replace::Nothing is now replaced, and its size goes
    // from 3 bytes to 10.
    EXPECT_EQ(shell::writeFileWhole((dir_ / "file").string(), bytes, Replace::PlainFile), 0);
    EXPECT_EQ(fs::file_size(dir_ / "file"), 10u);
    // With Replace::Nothing a free name is still written.
    EXPECT_EQ(shell::writeFileWhole((dir_ / "new").string(), bytes, Replace::Nothing), 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"file", "link", "new", "target"}));
}

}  // namespace
