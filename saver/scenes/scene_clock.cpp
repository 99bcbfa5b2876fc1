// Scene 6: the time, announced in words, framed over the desktop's outline.
#include "scenes/scene_engine.h"

namespace sszek::scenes {
namespace {

runtime::SjisString announcement(SaverForm& f) {
    return S("時刻は") + runtime::SjisString::fromUtf8(runtime::formatLongTime(f.rt.now())) + S("です。");
}

}  // namespace

void SceneClock(SaverForm& f, bool FirstCall) {
    const SceneCall call(f);
    runtime::Label& label = f.Label1;
    runtime::Shape& frame = f.Shape1;
    if (FirstCall) {
        call.open(6, f.ClockStep);
        f.Picture1.cls();
        f.Picture1.setBackColor(shell::kBlack);
        // The outline stays on Picture1 only while this scene runs; the last step takes it off
        // again with nullptr.
        f.Picture1.setPicture(f.Form1.persistentImage);
        label.setFontSize(24);
        label.setForeColor(shell::kWhite);
        label.setCaption(announcement(f));
        f.rt.yield();
        label.setTop((f.rt.screenHeight() - label.height()) / 2);
        label.setLeft((f.rt.screenWidth() - label.width()) / 2);
        const double H = label.height();
        // One label height of space on every side: a label 400 high at top 5000 gets a frame that
        // starts at 4600 and is 1200 high. The frame is set only here and keeps its size when a
        // later caption has another width.
        frame.setRect({label.left() - H, label.top() - H, label.width() + 2 * H, 3 * H});
        frame.setVisible(true);
        label.setVisible(true);
        f.Timer2.setInterval(1000);
        f.ClockStep = 1;
    } else if (f.ClockStep < 10) {
        // Only the caption changes: the label grows or shrinks from its left edge.
        label.setCaption(announcement(f));
        // Steps 1 to 9 renew the caption, about one a second; the tenth timer call finds 10 and
        // ends the scene.
        f.ClockStep = static_cast<std::int16_t>(f.ClockStep + 1);
    } else {
        label.setVisible(false);
        frame.setVisible(false);
        f.Picture1.setPicture(nullptr);
        call.close(f.ClockStep);
    }
}

}  // namespace sszek::scenes
