// What the canvas draws, pixel by pixel. The same cases run against each
// canvas the build has: Cairo's and the plain-pixel one Windows draws with,
// so the two draw boxes, lines, outlines and pictures alike.
#include "runtime/canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace sszek::runtime {
namespace {

constexpr int kSize = 8;
constexpr Colour kPaper = 0x000000;
constexpr Colour kInk = 0x0000FF;              // the form's red: red in the low byte
constexpr std::uint32_t kInkPixel = 0xFF0000;  // as a pixel: red in the high byte

// The frame as rows of '#' (ink) and '.' (paper); anything else as '?'.
std::vector<std::string> picture(const platform::Image& frame) {
    std::vector<std::string> rows;
    for (int y = 0; y < frame.height; ++y) {
        std::string row;
        for (int x = 0; x < frame.width; ++x) {
            const std::uint32_t p = frame.at(x, y) & 0xFFFFFFu;
            row += p == kInkPixel ? '#' : p == 0 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> drawn(const std::function<void(Canvas&)>& draw) {
    std::vector<std::uint32_t> pixels(kSize * kSize, 0xDEADBEu);
    const platform::FrameBuffer target{reinterpret_cast<std::uint8_t*>(pixels.data()), kSize, kSize, kSize * 4};
    {
        Canvas canvas(target);
        canvas.paint(kPaper);
        draw(canvas);
        canvas.flush();
    }
    return picture(platform::Image{kSize, kSize, pixels});
}

struct DrawingCase {
    const char* name;
    std::function<void(Canvas&)> draw;
    std::vector<std::string> expected;
};

const std::vector<DrawingCase>& drawingCases() {
    static const std::vector<DrawingCase> cases = {
        {"BoxOnWholePixels",
         [](Canvas& c) { c.fillBox(1, 2, 3, 2, kInk); },
         {"........", "........", ".###....", ".###....", "........", "........", "........", "........"}},
        // A pixel is covered when its centre lies in the box.
        {"BoxOnHalfPixels",
         [](Canvas& c) { c.fillBox(0.5, 0.5, 2, 2.5, kInk); },
         {"##......", "##......", "##......", "........", "........", "........", "........", "........"}},
        {"BoxPastTheEdges",
         [](Canvas& c) { c.fillBox(-3, 6, 5, 9, kInk); },
         {"........", "........", "........", "........", "........", "........", "##......", "##......"}},
        // The pen's ends are flat: the line stops where it ends.
        {"ThinLineAcross",
         [](Canvas& c) { c.line(1, 3.5, 6, 3.5, 1, kInk); },
         {"........", "........", "........", ".#####..", "........", "........", "........", "........"}},
        {"WideLineDown",
         [](Canvas& c) { c.line(4, 1, 4, 6, 2, kInk); },
         {"........", "...##...", "...##...", "...##...", "...##...", "...##...", "........", "........"}},
        {"ThinDiagonal",
         [](Canvas& c) { c.line(0, 0, 8, 8, 1, kInk); },
         {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"}},
        {"ThinOutline",
         [](Canvas& c) { c.outline(1.5, 1.5, 5, 4, 1, kInk); },
         {"........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".######.", "........", "........"}},
        {"WideOutline",
         [](Canvas& c) { c.outline(2, 2, 4, 4, 2, kInk); },
         {"........", ".######.", ".######.", ".##..##.", ".##..##.", ".######.", ".######.", "........"}},
        {"OutlineFillingItself",
         [](Canvas& c) { c.outline(2, 2, 2, 2, 2, kInk); },
         {"........", ".####...", ".####...", ".####...", ".####...", "........", "........", "........"}},
        // The clip narrows drawing until it is restored.
        {"PaintInsideAClip",
         [](Canvas& c) {
             c.save();
             c.clip({2, 2, 3, 2});
             c.paint(kInk);
             c.fillBox(0, 0, 8, 1, kInk);
             c.restore();
             c.fillBox(7, 7, 1, 1, kInk);
         },
         {"........", "........", "..###...", "..###...", "........", "........", "........", ".......#"}},
        {"PictureCutByTheFrame",
         [](Canvas& c) {
             const platform::Image block{3, 2, std::vector<std::uint32_t>(6, kInkPixel)};
             PictureView view;
             c.drawPicture(block, view, 6, 7);
             c.drawPicture(block, view, -2, 0);
         },
         {"#.......", "#.......", "........", "........", "........", "........", "........", "......##"}},
        {"LayerOverTheFrame",
         [](Canvas& c) {
             Layer layer(4, 4);
             {
                 Canvas onLayer(layer);
                 onLayer.fillBox(1, 1, 2, 1, kInk);
             }
             c.drawLayer(layer, 3, 3);
         },
         {"........", "........", "........", "........", "....##..", "........", "........", "........"}},
    };
    return cases;
}

void PrintTo(const DrawingCase& c, std::ostream* out) { *out << c.name; }

class CanvasDraws : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(CanvasDraws, ThePixelsOfTheCase) {
    const DrawingCase& c = GetParam();
    const std::vector<std::string> got = drawn(c.draw);
    std::string picture;
    for (const std::string& row : got) picture += row + "\n";
    EXPECT_EQ(got, c.expected) << picture;
}

INSTANTIATE_TEST_SUITE_P(Cases, CanvasDraws, ::testing::ValuesIn(drawingCases()),
                         [](const ::testing::TestParamInfo<DrawingCase>& info) { return info.param.name; });

// Text is drawn through a table made by the canvas's own blending: no
// coverage leaves what was under it, full coverage leaves the colour.
TEST(CanvasCoverage, RunsFromWhatIsUnderToTheColourItself) {
    const CoverageTable table = Layer::coverageTable(kInk, 0xFF0000);
    EXPECT_EQ(table[0] & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(table[255] & 0xFFFFFFu, kInkPixel);
    for (int a = 1; a < 256; ++a) {
        EXPECT_GE((table[a] >> 16) & 0xFF, (table[a - 1] >> 16) & 0xFF) << a;
        EXPECT_LE(table[a] & 0xFF, table[a - 1] & 0xFF) << a;
    }
}

}  // namespace
}  // namespace sszek::runtime
