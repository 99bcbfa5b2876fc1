// The About box, drawn by us as a desktop's information message looks: the
// information icon, the text beside it and an OK button, ready for Enter, in
// a band below. It draws with the runtime's canvas and the show's own text
// engine, and sees its window only through the platform's interface.
#pragma once

#include "platform/platform.h"
#include "runtime/text_engine.h"

#include <string>
#include <vector>

namespace sszek::shell {

class AboutBox {
public:
    // The box laid out around `text` (its lines split at '\n'), for a screen
    // of `dpi` dots per inch.
    AboutBox(const std::string& text, double dpi);

    // Its size, to open its window with.
    platform::PixelSize size() const { return size_; }
    platform::PixelRect icon() const { return icon_; }
    platform::PixelRect textArea() const { return text_; }
    platform::PixelRect okButton() const { return ok_; }

    // Whether the text engine has a face for the text (Japanese).
    bool canDrawText();

    // Draws the whole box, its top-left corner at (0, 0), over whatever the
    // canvas holds.
    void draw(runtime::Canvas& canvas);

    // Whether the event closes the box: Enter, Escape or Space (OK has the
    // focus), a press on OK, or a close from outside.
    bool closes(const platform::InputEvent& event) const;

private:
    struct Line {
        std::string text;
        int x = 0;
        int y = 0;
    };

    runtime::TextEngine engine_;
    runtime::FontSpec font_;
    std::vector<Line> lines_;
    platform::PixelSize size_;
    platform::PixelRect icon_;
    platform::PixelRect text_;
    platform::PixelRect band_;
    platform::PixelRect ok_;
    Line okLabel_;
};

// Shows the box on `dialog`, a platform opened for it at the box's size, and
// returns once it is closed.
void runAboutBox(platform::Platform& dialog, AboutBox& box);

// The About box in a dialog window of its own on the session's display,
// (or on `displayName`, an X display named on the command line), until it
// is closed; false when there is no display to show it on (the
// caller then prints the text). Throws platform::PlatformError when there is
// a display that cannot be opened, runtime::RuntimeFailure when the text
// cannot be drawn.
bool showAboutBox(const std::string& title, const std::string& text, const std::string& displayName = "");

}  // namespace sszek::shell
