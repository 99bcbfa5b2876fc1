// The saver's one form and its six controls as designed, the form-level
// state every handler shares, and the routines declared in outside libraries.
#pragma once

#include "runtime/external.h"
#include "runtime/runtime.h"

#include <cstdint>
#include <string>

namespace sszek::shell {

inline constexpr const char* kApplicationTitle = "SCRNSAVE:ZEK";
inline constexpr const char* kFormFace = "ＭＳ 明朝";
// The aphorism library's file, as the system names libraries.
extern const char* const kAphorismLibrary;

inline constexpr runtime::Colour kDarkBlue = 0x400000;
inline constexpr runtime::Colour kLightGrey = 0xC0C0C0;
inline constexpr runtime::Colour kWhite = 0xFFFFFF;
inline constexpr runtime::Colour kBlack = 0x000000;
inline constexpr runtime::Colour kNavy = 0x800000;

struct SaverForm {
    explicit SaverForm(runtime::Runtime& runtime);

    runtime::Runtime& rt;

    // Created in this order; the children of Picture1 are twips from the
    // screen's top-left corner once the form covers the screen.
    runtime::Form Form1;
    runtime::Timer Timer2;         // the scene timer
    runtime::Timer Timer1;         // the blink timer
    runtime::PictureBox Picture1;  // the surface
    runtime::PictureBox Picture2;  // the figure
    runtime::Label Label1;
    runtime::Shape Shape1;

    // Form-level state.
    std::string SaverFileName;
    // Wider than the other form-level integers: at 15 twips a pixel a 16-bit
    // position ends at 2,184 px, and a resting pointer right of that on a
    // big screen would never again be "the same place".
    std::int32_t LastMouseX = 0;
    std::int32_t LastMouseY = 0;
    bool MouseSeen = false;
    std::int16_t PointerCount = 0;
    bool TextCursorOn = false;
    std::int16_t SavedCursorX = 0;
    std::int16_t SavedCursorY = 0;
    std::int16_t CurrentScene = 0;
    // Plays only this scene, again and again (previews); 0: the random show.
    std::int16_t OnlyScene = 0;

    // The scenes' step counters, which live for the whole run.
    std::int16_t TerminalStep = 0;
    std::int16_t FigureStep = 0;
    std::int16_t ScrollStep = 0;
    std::int16_t FadeStep = 0;
    std::int16_t ShrinkStep = 0;
    std::int16_t ClockStep = 0;
    std::int16_t PledgeStep = 0;

    // The aphorism library, bound by name at the first call.
    runtime::ExternalLibrary AphorismLibrary{kAphorismLibrary};
    runtime::ExternalRoutine<std::int16_t(char*)> Zek{AphorismLibrary, "Zek"};
};

// The colour that covers the screen before any scene draws, as 0x00RRGGBB:
// the surface's own (the form under it never shows), for the window to show
// the moment it appears.
std::uint32_t surfaceBackground(const SaverForm& form);

}  // namespace sszek::shell
