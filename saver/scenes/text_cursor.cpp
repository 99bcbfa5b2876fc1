/*
 * Blinks a block on Picture1, drawn by one tick of Timer1 and painted over by the next.
 * TextCursorOn tells the two phases apart, and the saved X and Y carry the print position across
 * them, since drawing the block moves it. Both phases measure the cell afresh, so the font has to
 * stay the same while the block is on.
 */
#include "scenes/scene_engine.h"

#include "runtime/numbers.h"

namespace sszek::scenes {

using runtime::CInt;
using Point = runtime::PictureBox::LinePoint;
using runtime::PictureBox;

void Timer1_Timer(SaverForm& f) {
    PictureBox& p = f.Picture1;
    const runtime::SjisString blank = runtime::SjisString::fromBytes(" ");
    const std::int16_t CellHeight = CInt(p.textHeight(blank));
    const std::int16_t CellWidth = CInt(p.textWidth(blank));
    if (!f.TextCursorOn) {
        f.SavedCursorX = CInt(p.currentX());
        f.SavedCursorY = CInt(p.currentY());
        // Both corners relative to the print position, which ends at the
        // block's lower-right corner.
        p.line(Point{0, 0, true}, Point{static_cast<double>(CellWidth), static_cast<double>(CellHeight), true},
               p.foreColor(), PictureBox::LineKind::FilledBox);
        f.TextCursorOn = true;
    } else {
        p.line(Point{static_cast<double>(f.SavedCursorX), static_cast<double>(f.SavedCursorY)},
               Point{static_cast<double>(f.SavedCursorX + CellWidth), static_cast<double>(f.SavedCursorY + CellHeight)},
               p.backColor(), PictureBox::LineKind::FilledBox);
        p.setCurrentX(f.SavedCursorX);
        p.setCurrentY(f.SavedCursorY);
        f.TextCursorOn = false;
    }
}

void StopTextCursor(SaverForm& f) {
    f.Timer1.setEnabled(false);
    // One extra tick serves as the erasing phase; with the block already off it would draw one
    // instead.
    if (f.TextCursorOn) Timer1_Timer(f);
}

}  // namespace sszek::scenes
