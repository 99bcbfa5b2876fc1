// A 320x240 headless screen on the virtual clock with a form whose picture
// box covers it in dark blue, as the saver's form does: what the control
// tests draw on.
#pragma once

#include "platform/platform.h"
#include "runtime/runtime.h"

namespace sszek::test {

struct SurfaceRig {
    platform::HeadlessPlatform display{{{320, 240}, 15.0, 15.0}};
    runtime::VirtualClock clock{1614592800};  // 1 March 2021, 10:00:00 UTC
    runtime::Runtime rt{display, clock};
    runtime::Form form{rt, "Form1"};
    runtime::PictureBox surface{rt, "Picture1", &form};

    SurfaceRig() {
        rt.setForm(&form);
        form.setRect({0, 0, rt.screenWidth(), rt.screenHeight()});
        surface.setRect({0, 0, rt.screenWidth(), rt.screenHeight()});
        surface.setBackColor(0x400000);
    }
    // Composes the whole screen and presents it.
    void frame() {
        rt.damageAll();
        rt.present();
    }
};

}  // namespace sszek::test
