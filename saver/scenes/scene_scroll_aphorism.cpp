// Scene 3: an aphorism crosses the screen from right to left.
#include "scenes/scene_engine.h"

#include "runtime/numbers.h"

namespace sszek::scenes {

void SceneScrollAphorism(SaverForm& f, bool FirstCall) {
    const SceneCall call(f);
    runtime::Label& label = f.Label1;
    if (FirstCall) {
        call.open(3, f.ScrollStep);
        f.Picture1.cls();
        f.Picture1.setBackColor(shell::kDarkBlue);
        const runtime::SjisString text = FetchAphorism(f);
        label.setForeColor(shell::kWhite);
        label.setFontSize(48);
        label.setCaption(text);
        f.rt.yield();
        label.setTop(runtime::Int((f.rt.screenHeight() - label.height()) * f.rt.rnd()));
        // Just past the right edge, so the first move brings the first 100 units into view.
        label.setLeft(f.rt.screenWidth());
        f.Timer2.setInterval(50);
        f.ScrollStep = 1;
    } else {
        label.setVisible(false);
        label.move(label.left() - 100);
        label.setVisible(true);
        // The scene ends by position, not by ScrollStep, which stays at 1: on a screen 15000 wide
        // a label of 6000 is gone once its left reaches -6000, after 210 moves.
        if (label.left() <= -label.width()) {
            label.setVisible(false);
            call.close(f.ScrollStep);
        }
    }
}

}  // namespace sszek::scenes
