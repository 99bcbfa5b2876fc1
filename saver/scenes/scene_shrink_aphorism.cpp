// Scene 5: an aphorism starts far too large and shrinks until it fits.
#include "scenes/scene_engine.h"

#include "runtime/numbers.h"

namespace sszek::scenes {

void SceneShrinkAphorism(SaverForm& f, bool FirstCall) {
    const SceneCall call(f);
    runtime::Label& label = f.Label1;
    if (FirstCall) {
        call.open(5, f.ShrinkStep);
        f.Picture1.cls();
        f.Picture1.setBackColor(shell::kDarkBlue);
        const runtime::SjisString text = FetchAphorism(f);
        label.setCaption(text);
        label.setForeColor(shell::kWhite);
        label.setFontSize(160);
        f.Timer2.setInterval(300);
        f.ShrinkStep = 1;
    } else if (f.ShrinkStep == 1) {
        // From the size the label reports, never less than two points.
        std::int16_t ShrinkAmount = runtime::CInt(label.fontSize() / 20);
        if (ShrinkAmount < 2) ShrinkAmount = 2;
        label.setVisible(false);
        // A font can't get smaller than one point; there the line counts as fitting.
        const double size = label.fontSize() - ShrinkAmount;
        const bool smallest = size < 1;
        label.setFontSize(smallest ? 1 : size);
        label.setTop((f.rt.screenHeight() - label.height()) / 2);
        label.setLeft((f.rt.screenWidth() - label.width()) / 2);
        label.setVisible(true);
        if (label.width() <= f.rt.screenWidth() || smallest) f.ShrinkStep = 2;
    } else if (f.ShrinkStep < 30) {
        f.ShrinkStep = static_cast<std::int16_t>(f.ShrinkStep + 1);
    } else {
        label.setVisible(false);
        call.close(f.ShrinkStep);
    }
}

}  // namespace sszek::scenes
