// Starting the saver, and ending it on input.
#pragma once

#include "shell/form.h"

#include <functional>
#include <optional>

namespace sszek::shell {

// What the load handler needs from the program around it.
struct LoadEnvironment {
    // False when another copy already runs (for this user and display).
    std::function<bool()> acquireSingleInstance = [] { return true; };
    // The desktop's pixels before the form is shown; nullopt where none can be read.
    std::function<std::optional<platform::Image>()> readDesktop = [] { return std::nullopt; };
    // With outlineWhileShowing: the desktop as it looks before the form is
    // shown, kept to be read once the window shows; unset, readDesktop is
    // called at once and only the outline waits.
    std::function<platform::Platform::DesktopReader()> keepDesktop;
    // The About box.
    std::function<void()> showAbout = [] {};
    // A fixed seed for the program's random numbers instead of the clock.
    std::optional<std::uint64_t> seed;
    // The desktop's outline worked out once the window shows, in place
    // before the first frame is composed; without it the outline is there
    // when the load handler returns.
    bool outlineWhileShowing = false;
};

// The About box's text: names the saver and says it has no settings.
const char* aboutText();

// Runs the load handler. Ends the program (through End) for the configure
// switch and for a second copy.
void Form_Load(SaverForm& f, const LoadEnvironment& env);

void Picture1_MouseMove(SaverForm& f, std::int16_t Button, std::int16_t Shift, float X, float Y);
void Picture1_KeyDown(SaverForm& f, std::int16_t KeyCode, std::int16_t Shift);
void Form_Unload(SaverForm& f, std::int16_t& Cancel);

// Connects the three input handlers to their controls.
void wireInputHandlers(SaverForm& f);

// Gives the pointer back on a way out that no handler covers (a run-time
// error): shows it if it is hidden.
void restorePointer(SaverForm& f);

}  // namespace sszek::shell
