// The form's objects: the form itself, picture boxes, a label, a shape and
// timers. Geometry is in twips, relative to the container; font sizes are
// points; colours 0x00BBGGRR. Every write takes effect at once and tells the
// runtime which part of the screen has to be composed again.
#pragma once

#include "platform/platform.h"
#include "runtime/canvas.h"
#include "runtime/clock.h"
#include "runtime/numbers.h"
#include "runtime/sjis.h"
#include "runtime/text_engine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sszek::runtime {

class Runtime;

struct TwipRect {
    double left = 0, top = 0, width = 0, height = 0;
};

class Control {
public:
    enum class Kind { Form, PictureBox, Label, Shape };

    Control(Runtime& runtime, Kind kind, std::string name, Control* container);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    Control* container() const { return container_; }
    const std::vector<Control*>& children() const { return children_; }

    double left() const { return rect_.left; }
    double top() const { return rect_.top; }
    double width() const { return settledRect().width; }
    double height() const { return settledRect().height; }
    void setLeft(double v) { setRect({v, top(), width(), height()}); }
    void setTop(double v) { setRect({left(), v, width(), height()}); }
    void setWidth(double v) { setRect({left(), top(), v, height()}); }
    void setHeight(double v) { setRect({left(), top(), width(), v}); }
    void move(double left) { setLeft(left); }
    void setRect(TwipRect r);

    bool visible() const { return visible_; }
    void setVisible(bool v);
    // Visible itself and every container up to the form.
    bool shownOnScreen() const;

    // Where the control lies on the screen, in pixels.
    platform::PixelRect screenRect() const;
    // Its top-left corner on the screen in pixels, unrounded.
    double screenX() const;
    double screenY() const;

    // Takes part in hit testing: receives mouse moves over it.
    virtual bool receivesMouse() const { return true; }
    // Paints every pixel of its box, so nothing under it shows.
    virtual bool opaque() const { return false; }
    // Draws itself into the frame, in screen pixels, within the canvas's clip.
    virtual void compose(Canvas& canvas) = 0;

protected:
    void damage();  // its whole screen area needs composing again
    virtual void resized() {}
    // A control that sizes itself to its content may leave its size to be
    // worked out when it is first needed (read, composed or hit): measuring
    // text is costly, and a hidden label is changed many times before it is
    // shown. Only while it is not on screen, so nothing needs composing.
    void sizeLater();
    // The size in twips that sizeLater() left to be worked out.
    virtual std::pair<double, double> pendingSize() const { return {rect_.width, rect_.height}; }
    Runtime& runtime_;

private:
    const TwipRect& settledRect() const;

    Kind kind_;
    std::string name_;
    Control* container_;
    std::vector<Control*> children_;
    mutable TwipRect rect_;
    mutable bool sizePending_ = false;
    bool visible_ = true;
};

// What a picture box or form shows and draws with: a persistent image of its
// own, a back colour, an optional background picture and the print state.
class PictureBox : public Control {
public:
    PictureBox(Runtime& runtime, std::string name, Control* container, Kind kind = Kind::PictureBox);

    Colour backColor() const { return backColor_; }
    void setBackColor(Colour c);
    Colour foreColor() const { return foreColor_; }
    void setForeColor(Colour c) { foreColor_ = c; }
    const FontSpec& font() const { return font_; }
    void setFontName(std::string face) { font_.face = std::move(face); }
    double fontSize() const { return font_.sizePoints; }
    void setFontSize(double points) { font_.sizePoints = points; }
    bool fontBold() const { return font_.bold; }
    void setFontBold(bool b) { font_.bold = b; }
    int drawWidth() const { return drawWidth_; }
    void setDrawWidth(int pixels) { drawWidth_ = pixels < 1 ? 1 : pixels; }
    bool border() const { return border_; }
    void setBorder(bool b);

    double currentX() const { return currentX_; }
    double currentY() const { return currentY_; }
    void setCurrentX(double x) { currentX_ = x; }
    void setCurrentY(double y) { currentY_ = y; }

    // The background picture: drawn over the back colour from the top-left
    // corner, unscaled; nullptr removes it.
    void setPicture(std::shared_ptr<const platform::Image> picture);
    const std::shared_ptr<const platform::Image>& picture() const { return picture_; }

    // Cls: drops everything drawn, shows the back colour (and picture), and
    // puts the print position at (0, 0).
    void cls();
    // Print: text at the print position in ForeColor and the font, no
    // background; with a line end the position moves to x = 0, one line
    // down, otherwise it stays directly behind the text.
    void print(const SjisString& text, bool lineEnd = true);
    void printLine() { print(SjisString(), true); }
    double textWidth(const SjisString& text);
    double textHeight(const SjisString& text);

    // One end of a Line: absolute, or relative (Step) to the print position
    // for the first point and to the first point for the second.
    struct LinePoint {
        double x = 0, y = 0;
        bool step = false;
    };
    enum class LineKind { Line, FilledBox };
    // Line from-to in a colour (ForeColor when none), pen width DrawWidth in
    // pixels; the print position ends at the end point.
    void line(LinePoint from, LinePoint to, std::optional<Colour> colour = std::nullopt,
              LineKind kind = LineKind::Line);

    // The persistent image: what was drawn, transparent where nothing was;
    // null while nothing is.
    const Layer* image() const { return blank_ ? nullptr : image_.get(); }
    // The persistent image as pixels, composed over the back colour and
    // picture as the control shows it (tests and the form's snapshot).
    platform::Image renderedImage() const;

    bool receivesMouse() const override { return true; }
    bool opaque() const override { return true; }
    void compose(Canvas& canvas) override;
    // The one colour compose() paints over its whole box, when it paints
    // nothing else (no picture, nothing drawn, no border).
    virtual std::optional<Colour> plainColour() const;

    // Input handlers; the runtime calls them for the control under the pointer
    // or with the focus.
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> onMouseMove;
    std::function<void(std::int16_t keyCode, std::int16_t shift)> onKeyDown;

protected:
    void resized() override;

private:
    void ensureImage();
    void damagePixels(double x0, double y0, double x1, double y1);
    void markDrawn(double x0, double y0, double x1, double y1, double margin);
    double pxX(double twips) const;
    double pxY(double twips) const;

    Colour backColor_ = 0xFFFFFF;
    Colour foreColor_ = 0x000000;
    FontSpec font_{"ＭＳ 明朝", 12, false};
    int drawWidth_ = 1;
    bool border_ = false;
    double currentX_ = 0, currentY_ = 0;
    std::shared_ptr<const platform::Image> picture_;
    PictureView pictureView_;
    std::unique_ptr<Layer> image_;
    int imageWidth_ = 0, imageHeight_ = 0;
    // Nothing drawn in the image since it was made or cleared, and where
    // something was (its pixels, with room for ink beyond a text's box).
    bool blank_ = true;
    platform::PixelRect drawn_;
};

class Form : public PictureBox {
public:
    Form(Runtime& runtime, std::string name);
    std::string caption = "Form1";
    // The persistent image's pixels, shared as a picture (the snapshot).
    std::shared_ptr<platform::Image> persistentImage = std::make_shared<platform::Image>();
    void compose(Canvas& canvas) override;
    std::optional<Colour> plainColour() const override;
    // Unload: Cancel left at 0 lets the close go ahead.
    std::function<void(std::int16_t& cancel)> onUnload;

private:
    PictureView imageView_;  // of persistentImage's pixels
};

class Label : public Control {
public:
    Label(Runtime& runtime, std::string name, Control* container);

    const SjisString& caption() const { return caption_; }
    void setCaption(SjisString caption);
    Colour foreColor() const { return foreColor_; }
    void setForeColor(Colour c);
    double fontSize() const { return font_.sizePoints; }
    void setFontSize(double points);
    bool fontBold() const { return font_.bold; }
    void setFontBold(bool b);
    void setFontName(std::string face);
    const FontSpec& font() const { return font_; }

    bool opaque() const override;
    void compose(Canvas& canvas) override;

protected:
    std::pair<double, double> pendingSize() const override;

private:
    void autoSize();
    void renderLook(int width, int height);
    void lookChanged();
    std::optional<Colour> plainColourUnder(const platform::PixelRect& box) const;
    bool composeFlat(Canvas& canvas, const platform::PixelRect& box, Colour under);
    void composeCoverage(Canvas& canvas, const platform::PixelRect& box, Colour under);

    SjisString caption_;
    std::string utf8_;
    Colour foreColor_ = 0xFFFFFF;
    FontSpec font_{"ＭＳ 明朝", 48, true};
    // The caption as drawn in its font, size and colour. A new colour (the
    // fading aphorism's grey steps) recolours it instead of filling the
    // outlines again; a new caption or size draws it again into the same
    // layer while that is big enough.
    std::unique_ptr<Layer> look_;
    bool lookValid_ = false;
    Colour lookColour_ = 0;
    // A label that stays as it is over one plain colour (the scrolling
    // aphorism) is drawn from its look already laid over that colour: a copy
    // instead of a blend of every pixel on every frame. Made the second time
    // the same look is composed, so a look that changes on every frame (the
    // fade) never pays for it.
    bool lookComposed_ = false;
    platform::Image flat_;
    PictureView flatView_;
    std::optional<Colour> flatUnder_;
    // A new colour over a plain one (the fade's grey steps) is drawn through
    // a table of what each coverage gives, for this colour over that one.
    CoverageTable coverage_{};
    std::optional<std::pair<Colour, Colour>> coverageFor_;
};

// A rectangle outline; the time announcement's frame.
class Shape : public Control {
public:
    Shape(Runtime& runtime, std::string name, Control* container);
    Colour borderColor = 0x800000;  // navy
    int borderWidth = 2;            // pixels
    bool receivesMouse() const override { return false; }
    void compose(Canvas& canvas) override;
};

class Timer {
public:
    Timer(Runtime& runtime, std::string name, int intervalMs, bool enabled);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    const std::string& name() const { return name_; }
    bool enabled() const { return enabled_; }
    // Switching it on restarts the countdown from now.
    void setEnabled(bool on);
    int interval() const { return interval_; }
    // A new interval restarts the countdown of a running timer.
    void setInterval(int ms);

    std::function<void()> onTick;

private:
    friend class Runtime;
    void restart();

    Runtime& runtime_;
    std::string name_;
    int interval_;
    bool enabled_;
    bool inHandler_ = false;
    Millis due_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace sszek::runtime
