// Scene 4: an aphorism fades in from black to white, stays, and fades out.
#include "scenes/scene_engine.h"

#include "runtime/numbers.h"

namespace sszek::scenes {
namespace {

runtime::Colour grey(int level) { return runtime::RGB(level, level, level); }

}  // namespace

void SceneFadeAphorism(SaverForm& f, bool FirstCall) {
    const SceneCall call(f);
    runtime::Label& label = f.Label1;
    if (FirstCall) {
        call.open(4, f.FadeStep);
        f.Picture1.cls();
        f.Picture1.setBackColor(shell::kDarkBlue);
        const runtime::SjisString text = FetchAphorism(f);
        label.setFontSize(60);
        label.setCaption(text);
        f.rt.yield();
        // Narrower than the screen, two points at a time; a font can't get
        // smaller than two points, so the loop always ends.
        while (f.rt.screenWidth() <= label.width() && label.fontSize() > 2) {
            label.setFontSize(label.fontSize() - 2);
            f.rt.yield();
        }
        label.setTop(runtime::Int((f.rt.screenHeight() - label.height()) * f.rt.rnd()));
        label.setLeft((f.rt.screenWidth() - label.width()) / 2);
        label.setForeColor(shell::kBlack);
        label.setVisible(true);
        f.Timer2.setInterval(300);
        f.FadeStep = 1;
    } else {
        std::int16_t FadeLevel;
        if (f.FadeStep < 50) {
            FadeLevel = static_cast<std::int16_t>(runtime::Int(f.FadeStep * 6.4) - 1);
            label.setForeColor(grey(FadeLevel));
        } else if (f.FadeStep < 100) {
            // White: nothing changes.
        } else if (f.FadeStep < 150) {
            FadeLevel = static_cast<std::int16_t>(runtime::Int((149 - f.FadeStep) * 6.4) - 1);
            if (FadeLevel < 0) FadeLevel = 0;
            label.setForeColor(grey(FadeLevel));
        } else {
            label.setVisible(false);
            call.close(f.FadeStep);
        }
        f.FadeStep = static_cast<std::int16_t>(f.FadeStep + 1);
    }
}

}  // namespace sszek::scenes
