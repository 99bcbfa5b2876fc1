// Scene 2: squares with a figure of diagonal strokes flash on light grey.
#include "scenes/scene_engine.h"

#include "runtime/numbers.h"

namespace sszek::scenes {

using Point = runtime::PictureBox::LinePoint;

// Fills Picture2 with the figure. The side comes from the width alone, so the caller has to make
// the box square first.
void DrawFigure(SaverForm& f) {
    runtime::PictureBox& box = f.Picture2;
    const runtime::Colour FigureBackColor = box.backColor();
    const runtime::Colour FigureColor = static_cast<double>(f.rt.rnd()) < 0.5 ? shell::kBlack : shell::kWhite;
    box.cls();
    const std::int16_t FigureSide = runtime::CInt(box.width());
    // A side of 2500 gives a shift of 100 and pens of 25 and 5; the least side, 500, gives 20, 5
    // and 1, so the thin pen doesn't round to 0.
    const std::int16_t FigureShift = runtime::CInt(FigureSide / 25.0);
    const std::int16_t ThickWidth = runtime::CInt(FigureSide / 100.0);
    const std::int16_t ThinWidth = runtime::CInt(ThickWidth / 5.0);
    const double S = FigureSide, D = FigureShift, half = S / 2;  // half twips are kept

    box.setDrawWidth(ThickWidth);
    box.line(Point{0, 0}, Point{S, S}, FigureColor);
    box.setDrawWidth(ThinWidth);
    box.line(Point{S, D}, Point{half, half + D}, FigureColor);
    box.line(Point{half, half - D}, Point{0, S - D}, FigureColor);
    // The strokes in the back colour come last because they cut into the others: this one splits
    // the thick diagonal at the centre, the two below trim the top and bottom edges.
    box.line(Point{S, 0}, Point{0, S}, FigureBackColor);
    box.setDrawWidth(ThickWidth);
    box.line(Point{0, 0}, Point{S, 0}, FigureBackColor);
    box.line(Point{0, S}, Point{S, S}, FigureBackColor);
}

void SceneFigures(SaverForm& f, bool FirstCall) {
    const SceneCall call(f);
    runtime::PictureBox& box = f.Picture2;
    if (FirstCall) {
        call.open(2, f.FigureStep);
        f.Picture1.cls();
        f.Picture1.setBackColor(shell::kLightGrey);
        f.Timer2.setInterval(1000);
        f.FigureStep = 1;
    } else if (box.visible()) {
        box.setVisible(false);
        // Drawn on every hide, but it counts only after the twentieth square; from then on a hide
        // ends the scene about one time in ten.
        const float r = f.rt.rnd();
        if (f.FigureStep > 20 && static_cast<double>(r) >= 0.9) {
            call.close(f.FigureStep);
        }
    } else {
        // Only the smallest square, 500, is sure to fit; a larger one can run past the bottom or
        // right edge.
        box.setTop(runtime::Int((f.Picture1.height() - 500) * f.rt.rnd()));
        box.setLeft(runtime::Int((f.Picture1.width() - 500) * f.rt.rnd()));
        box.setWidth(runtime::Int(4500 * f.rt.rnd()) + 500);
        box.setHeight(box.width());
        DrawFigure(f);
        box.setVisible(true);
        f.FigureStep = static_cast<std::int16_t>(f.FigureStep + 1);
    }
}

}  // namespace sszek::scenes
