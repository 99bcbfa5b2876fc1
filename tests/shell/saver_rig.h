// The saver's form on a headless 640x480 screen with the virtual clock, as
// the program builds it, with hooks to see what the load handler asked for.
#pragma once

#include "support/headless_form.h"

#include <optional>
#include <string>

namespace sszek::test {

struct SaverRig {
    platform::HeadlessPlatform display;
    runtime::VirtualClock clock{kStartTime};
    runtime::Runtime rt;
    shell::SaverForm f;
    shell::LoadEnvironment env;
    int aboutShown = 0, lockAsked = 0, desktopRead = 0;
    bool anotherCopyRuns = false;
    std::optional<platform::Image> desktop;

    explicit SaverRig(std::string commandLine = "", platform::PixelSize size = {640, 480})
        : display({size, 15.0, 15.0}), rt(display, clock), f(rt) {
        rt.commandLine = std::move(commandLine);
        shell::wireInputHandlers(f);
        scenes::installSceneEngine(f);
        env.seed = 1;
        env.showAbout = [this] { ++aboutShown; };
        env.acquireSingleInstance = [this] {
            ++lockAsked;
            return !anotherCopyRuns;
        };
        env.readDesktop = [this] {
            ++desktopRead;
            return desktop;
        };
    }

    // Form_Load; the exit status when it ended the program, nullopt when the
    // saver goes on.
    std::optional<int> load() {
        try {
            shell::Form_Load(f, env);
        } catch (const runtime::ProgramEnd& end) {
            return end.status;
        }
        return std::nullopt;
    }

    // What the program does after a load that goes on.
    void showForm() {
        display.setBackground(shell::surfaceBackground(f));
        display.show();
        rt.damageAll();
        rt.present();
    }

    // Load and show; fails the test when the load ended the program.
    void start() {
        ASSERT_EQ(load(), std::nullopt);
        showForm();
    }

    // Sends one event and lets the loop handle it; false once the program ended.
    bool send(platform::InputEvent e) {
        display.pushInput(e);
        return rt.runFor(1);
    }
};

inline platform::InputEvent move(int x, int y) { return {platform::InputKind::MouseMove, x, y}; }
inline platform::InputEvent key() { return {platform::InputKind::KeyDown, 0, 0}; }
inline platform::InputEvent button(int x, int y) { return {platform::InputKind::ButtonDown, x, y}; }
inline platform::InputEvent closeRequest() { return {platform::InputKind::Close, 0, 0}; }

}  // namespace sszek::test
