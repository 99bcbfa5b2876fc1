#include "shell/form.h"

namespace sszek::shell {

SaverForm::SaverForm(runtime::Runtime& runtime)
    : rt(runtime),
      Form1(runtime, "Form1"),
      Timer2(runtime, "Timer2", 5000, true),
      Timer1(runtime, "Timer1", 500, false),
      Picture1(runtime, "Picture1", &Form1),
      Picture2(runtime, "Picture2", &Picture1),
      Label1(runtime, "Label1", &Picture1),
      Shape1(runtime, "Shape1", &Picture1) {
    Form1.caption = "Form1";
    Form1.setFontName(kFormFace);
    Form1.setFontSize(12);
    Form1.setFontBold(false);

    Picture1.setRect({0, 0, 5895, 3495});
    Picture1.setBackColor(kDarkBlue);
    Picture1.setForeColor(kWhite);
    Picture1.setFontName(kFormFace);
    Picture1.setFontSize(24);
    Picture1.setFontBold(true);

    Picture2.setRect({0, 0, 1035, 975});
    Picture2.setVisible(false);
    Picture2.setBackColor(kLightGrey);
    Picture2.setForeColor(kBlack);
    Picture2.setDrawWidth(10);
    // A thin black border marks the figure picture's edge on the grey surface.
    Picture2.setBorder(true);

    Label1.setVisible(false);
    Label1.setRect({2040, 240, 2985, 960});
    Label1.setForeColor(kWhite);
    Label1.setFontName(kFormFace);
    Label1.setFontBold(true);
    Label1.setFontSize(48);
    Label1.setCaption(runtime::SjisString::fromBytes("Label1"));

    Shape1.setVisible(false);
    Shape1.setRect({1920, 840, 1215, 495});
    Shape1.borderColor = kNavy;

    runtime.setForm(&Form1);
    // The surface is first in the tab order and the only control that can
    // take the focus at start, so it gets the keys.
    runtime.setFocus(&Picture1);
}

std::uint32_t surfaceBackground(const SaverForm& form) {
    const runtime::Colour c = form.Picture1.backColor();
    return static_cast<std::uint32_t>(runtime::redOf(c)) << 16 | static_cast<std::uint32_t>(runtime::greenOf(c)) << 8 |
           static_cast<std::uint32_t>(runtime::blueOf(c));
}

}  // namespace sszek::shell
