#include "shell/form_load.h"

#include "shell/desktop_outline.h"

#include <cmath>
#include <utility>

namespace sszek::shell {

const char* aboutText() {
    return "ZEK スクリーンセーバー（SSZEK）\n"
           "格言と時刻の寸劇を次々に映すスクリーンセーバーです。\n"
           "設定できる項目はありません。";
}

void Form_Load(SaverForm& f, const LoadEnvironment& env) {
    runtime::Runtime& rt = f.rt;

    // 1. The configure switch: the whole argument string, exactly.
    if (rt.commandLine == "/c") {
        env.showAbout();
        rt.end(0);
    }

    // 2. One copy only; a second one ends silently before drawing anything.
    f.SaverFileName = rt.programName + ".SCR";
    if (!env.acquireSingleInstance()) rt.end(0);

    // 3. The screen in pixels.
    const int ScreenWidthPx = static_cast<int>(std::nearbyint(rt.screenWidth() / rt.twipsPerPixelX()));
    const int ScreenHeightPx = static_cast<int>(std::nearbyint(rt.screenHeight() / rt.twipsPerPixelY()));

    // 4. The desktop's outline into the form's persistent image. Where no
    // desktop can be read the image stays empty and the saver runs on.
    if (env.outlineWhileShowing) {
        // Read (where it was kept) and outlined once the window covers the
        // screen, before the first frame is composed.
        platform::Platform::DesktopReader reader;
        if (env.keepDesktop)
            reader = env.keepDesktop();
        else
            reader = [desktop = env.readDesktop()]() mutable { return std::move(desktop); };
        rt.finishBeforeNextFrame([&f, reader = std::move(reader), ScreenWidthPx, ScreenHeightPx]() mutable {
            if (auto desktop = reader())
                *f.Form1.persistentImage = outlineForTheRun(std::move(*desktop), ScreenWidthPx, ScreenHeightPx);
        });
    } else if (auto desktop = env.readDesktop()) {
        *f.Form1.persistentImage = outlineForTheRun(std::move(*desktop), ScreenWidthPx, ScreenHeightPx);
    }

    // 5. Shared state.
    f.MouseSeen = false;
    f.TextCursorOn = false;
    f.CurrentScene = 0;

    // 6. The seed.
    if (env.seed)
        rt.randomize(*env.seed);
    else
        rt.randomizeFromClock();

    // 7. Hide the pointer: down to -1 from any count of 0 or more; from a
    // count already below -1, one step, so the loop always ends.
    do {
        f.PointerCount = rt.showCursor(false);
    } while (f.PointerCount >= 0);

    // 8. Cover the screen.
    f.Form1.setRect({0, 0, rt.screenWidth(), rt.screenHeight()});
    f.Picture1.setHeight(rt.screenHeight());
    f.Picture1.setWidth(rt.screenWidth());
}

void Picture1_MouseMove(SaverForm& f, std::int16_t, std::int16_t, float X, float Y) {
    if (!f.MouseSeen) {
        // The first move only says where the pointer rests.
        f.LastMouseX = static_cast<std::int32_t>(std::nearbyint(X));
        f.LastMouseY = static_cast<std::int32_t>(std::nearbyint(Y));
        f.MouseSeen = true;
        return;
    }
    if (static_cast<float>(f.LastMouseX) != X || static_cast<float>(f.LastMouseY) != Y) {
        f.PointerCount = f.rt.showCursor(true);
        f.rt.end(0);
    }
}

void Picture1_KeyDown(SaverForm& f, std::int16_t, std::int16_t) {
    do {
        f.PointerCount = f.rt.showCursor(true);
    } while (f.PointerCount == -1);
    f.rt.end(0);
}

void Form_Unload(SaverForm& f, std::int16_t& Cancel) {
    do {
        f.PointerCount = f.rt.showCursor(true);
    } while (f.PointerCount == -1);
    Cancel = 0;
}

void wireInputHandlers(SaverForm& f) {
    f.Picture1.onMouseMove = [&f](std::int16_t b, std::int16_t s, float x, float y) {
        Picture1_MouseMove(f, b, s, x, y);
    };
    f.Picture1.onKeyDown = [&f](std::int16_t k, std::int16_t s) { Picture1_KeyDown(f, k, s); };
    f.Form1.onUnload = [&f](std::int16_t& cancel) { Form_Unload(f, cancel); };
}

void restorePointer(SaverForm& f) {
    while (f.rt.pointerCount() < 0) f.PointerCount = f.rt.showCursor(true);
}

}  // namespace sszek::shell
