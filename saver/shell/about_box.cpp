/*
 * Lays out, draws and runs a small message window with an icon, lines of text and an OK button.
 * The constructor does the measuring once, in pixels for the given DPI, and keeps rectangles that
 * draw and closes only read, so the painted button and the area that reacts to a press agree.
 * runAboutBox ties them to a window: it composes a frame, shows it, then waits for events until
 * closes accepts one. A resize repaints the box but doesn't lay it out again.
 */
#include "shell/about_box.h"

#include "runtime/numbers.h"
#include "shell/form.h"
#include "shell/information_icon.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sszek::shell {
namespace {

using runtime::RGB;

// Laid out in pixels of a 96 DPI screen, scaled to the real one.
constexpr double kBaseDpi = 96.0;
constexpr int kIconSize = 32;
constexpr int kMarginLeft = 24;
constexpr int kMarginTop = 24;
constexpr int kMarginRight = 32;
constexpr int kMarginBottom = 24;
constexpr int kIconGap = 14;      // between the icon and the text
constexpr int kLineGap = 3;       // added to each line's height
constexpr int kBandPadding = 12;  // around the button in the band
constexpr int kButtonWidth = 88;  // at least; wider for a wider label
constexpr int kButtonHeight = 26;
constexpr int kButtonLabelPadding = 16;
constexpr int kFocusBorder = 2;
constexpr double kTextPoints = 10.5;

const runtime::Colour kMessageFace = RGB(255, 255, 255);
const runtime::Colour kBandFace = RGB(240, 240, 240);
const runtime::Colour kBandEdge = RGB(223, 223, 223);
const runtime::Colour kTextColour = RGB(0, 0, 0);
const runtime::Colour kButtonFace = RGB(225, 225, 225);
const runtime::Colour kFocusColour = RGB(0, 120, 215);

// Gives at least one line: an empty text yields one empty line, and a line end at the close of the
// text yields an empty last line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The right and bottom edges lie outside: a rectangle at x 10 and 5 wide takes 10 to 14.
bool inside(const platform::PixelRect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// Packs red into the high byte of 0xRRGGBB and blue into the low one: kFocusColour becomes
// 0x0078D7.
std::uint32_t rgbOf(runtime::Colour c) {
    return static_cast<std::uint32_t>(runtime::redOf(c)) << 16 | static_cast<std::uint32_t>(runtime::greenOf(c)) << 8 |
           static_cast<std::uint32_t>(runtime::blueOf(c));
}

}  // namespace

AboutBox::AboutBox(const std::string& text, double dpi) : engine_(dpi), font_{kFormFace, kTextPoints, false} {
    const double scale = dpi / kBaseDpi;
    // Each length is rounded by itself: at 144 DPI the icon's 32 becomes 48 and the line gap's 3
    // becomes 5.
    auto px = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };

    icon_ = {px(kMarginLeft), px(kMarginTop), px(kIconSize), px(kIconSize)};
    int width = 0, height = 0;
    for (std::string& line : splitLines(text)) {
        const runtime::TextExtent e = engine_.measure(font_, line);
        // The line is measured before its text is moved away; y counts from the top of the text
        // until textY is known and added below.
        lines_.push_back(Line{std::move(line), 0, height});
        width = std::max(width, e.width);
        height += e.height + px(kLineGap);
    }
    height -= px(kLineGap);
    // A text no taller than the icon sits at its middle, as in a message box.
    const int textX = icon_.x + icon_.width + px(kIconGap);
    // At 96 DPI a text 20 high starts at 24 + 6 = 30; one as tall as the icon or taller starts
    // level with it.
    const int textY = height < icon_.height ? icon_.y + (icon_.height - height) / 2 : icon_.y;
    text_ = {textX, textY, width, height};
    for (Line& l : lines_) {
        l.x = textX;
        l.y += textY;
    }

    const runtime::TextExtent label = engine_.measure(font_, "OK");
    // At 96 DPI a label 20 wide needs 20 + 32 = 52, so the button keeps its 88.
    const platform::PixelSize button{std::max(px(kButtonWidth), label.width + 2 * px(kButtonLabelPadding)),
                                     std::max(px(kButtonHeight), label.height + 2 * px(kFocusBorder) + px(4))};
    const int messageHeight = std::max(icon_.y + icon_.height, text_.y + text_.height) + px(kMarginBottom);
    const int bandHeight = button.height + 2 * px(kBandPadding);
    size_.width = std::max(text_.x + text_.width + px(kMarginRight), button.width + 2 * px(kBandPadding));
    size_.height = messageHeight + bandHeight;
    band_ = {0, messageHeight, size_.width, bandHeight};
    ok_ = {size_.width - px(kBandPadding) - button.width, messageHeight + px(kBandPadding), button.width,
           button.height};
    okLabel_ = Line{"OK", ok_.x + (ok_.width - label.width) / 2, ok_.y + (ok_.height - label.height) / 2};
}

bool AboutBox::canDrawText() { return engine_.canDrawJapanese(font_); }

void AboutBox::draw(runtime::Canvas& canvas) {
    canvas.paint(kMessageFace);
    platform::Image icon = informationIcon(icon_.width, rgbOf(kMessageFace));
    runtime::PictureView view;
    canvas.drawPicture(icon, view, icon_.x, icon_.y);
    for (const Line& l : lines_) engine_.draw(canvas, font_, l.text, l.x, l.y, kTextColour);

    canvas.fillBox(band_.x, band_.y, band_.width, band_.height, kBandFace);
    canvas.fillBox(band_.x, band_.y, band_.width, 1, kBandEdge);
    // The focused default button: a face inside a border of the focus colour.
    const double border = std::max(1.0, std::round(kFocusBorder * ok_.height / double(kButtonHeight)));
    // The focus colour fills the whole button and the face then covers all but the border, so this
    // order matters. The border's width follows the button's height: 39 at 144 DPI gives 3.
    canvas.fillBox(ok_.x, ok_.y, ok_.width, ok_.height, kFocusColour);
    canvas.fillBox(ok_.x + border, ok_.y + border, ok_.width - 2 * border, ok_.height - 2 * border, kButtonFace);
    engine_.draw(canvas, font_, okLabel_.text, okLabel_.x, okLabel_.y, kTextColour);
    canvas.flush();
}

bool AboutBox::closes(const platform::InputEvent& event) const {
    switch (event.kind) {
    case platform::InputKind::KeyDown: return event.key != platform::Key::Other;
    case platform::InputKind::ButtonDown: return inside(ok_, event.x, event.y);
    case platform::InputKind::Close: return true;
    default: return false;
    }
}

void runAboutBox(platform::Platform& dialog, AboutBox& box) {
    auto compose = [&] {
        // Fetched anew for each composition, so a repaint after a resize uses the frame's present
        // size.
        const platform::FrameBuffer frame = dialog.frameBuffer();
        runtime::Canvas canvas(frame);
        box.draw(canvas);
        return platform::PixelRect{0, 0, frame.width, frame.height};
    };
    dialog.setBackground(rgbOf(kMessageFace));
    // Composed before the window is shown, so a finished picture is ready for the first present.
    platform::PixelRect all = compose();
    dialog.show();
    dialog.present({&all, 1});
    for (;;) {
        const std::optional<platform::InputEvent> event = dialog.waitInput(std::nullopt);
        // A wait without end that comes back empty has nothing more to give.
        if (!event || box.closes(*event)) return;
        // The box keeps its layout at the top left, and draw paints the rest of a larger frame in
        // kMessageFace.
        if (event->kind == platform::InputKind::Resized) {
            all = compose();
            dialog.present({&all, 1});
        }
    }
}

}  // namespace sszek::shell
