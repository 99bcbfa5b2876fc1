// The form runtime: owns the event loop and its clock, composes and presents
// frames, routes input to the controls, and offers the services the form's
// code calls (Yield, End, Rnd, Now, ShowCursor, the message box).
#pragma once

#include "platform/platform.h"
#include "runtime/clock.h"
#include "runtime/controls.h"
#include "runtime/dates.h"
#include "runtime/random.h"
#include "runtime/text_engine.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sszek::runtime {

// Thrown by End: unwinds whatever handler is running, straight out of the loop.
struct ProgramEnd {
    int status = 0;
};

// An error the runtime reports and ends the program with: its message is one
// complete line starting with the program's name.
class RuntimeFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Drawn over every composed frame, above all controls and into no
// control's image, so no picture the show keeps ever holds it.
class FrameOverlay {
public:
    virtual ~FrameOverlay() = default;
    // Where it draws now; empty while it has nothing to show.
    virtual platform::PixelRect bounds() const = 0;
    virtual void draw(Canvas& canvas) = 0;
    // After each frame is shown.
    virtual void framePresented() = 0;
};

class Runtime {
public:
    Runtime(platform::Platform& platform, Clock& clock);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    platform::Platform& platform() { return platform_; }
    Clock& clock() { return clock_; }
    TextEngine& text() { return *text_; }

    // Start data.
    std::string commandLine;  // the argument string after the program name
    std::string programName = "sszek";

    // The screen, in twips and in twips per pixel.
    double screenWidth() const { return screen_.size.width * screen_.twipsPerPixelX; }
    double screenHeight() const { return screen_.size.height * screen_.twipsPerPixelY; }
    double twipsPerPixelX() const { return screen_.twipsPerPixelX; }
    double twipsPerPixelY() const { return screen_.twipsPerPixelY; }
    platform::PixelSize screenPixels() const { return screen_.size; }

    // The form at the root of the control tree, and the control with the
    // keyboard focus.
    void setForm(Form* form) { form_ = form; }
    Form* form() const { return form_; }
    void setFocus(PictureBox* control) { focus_ = control; }

    // Random numbers: uniform single in [0, 1), seeded once.
    float rnd() { return random_.next(); }
    void randomize(std::uint64_t seed) { random_.seed_with(seed); }
    void randomizeFromClock();

    // The current local date and time.
    LocalDateTime now() const { return LocalDateTime::fromTime(clock_.wallTime()); }

    // The pointer's display count: each call moves it by one and returns it;
    // the pointer shows while it is 0 or more.
    std::int16_t showCursor(bool show);
    std::int16_t pointerCount() const { return pointerCount_; }
    void setPointerCount(std::int16_t count);

    // Lets pending input, due timers and repainting run, then returns.
    void yield();
    // Stops the program at once; no further handler runs.
    [[noreturn]] void end(int status = 0);
    bool ended() const { return ended_; }
    int exitStatus() const { return exitStatus_; }

    // Runs until End (or a close from outside); returns the exit status.
    int run();
    // Virtual clock only: runs until the virtual time `t` (ms since start) or
    // until the program ends; returns false once it has ended.
    bool runUntil(Millis t);
    bool runFor(Millis duration) { return runUntil(clock_.now() + duration); }

    // Called after every presented frame (recordings).
    std::function<void(Millis now, const platform::FrameBuffer& frame)> onFramePresented;
    // The rectangles composed for the frame presented last: outside them
    // its pixels are those of the frame before.
    const std::vector<platform::PixelRect>& presentedDamage() const { return presented_; }
    // Called when the surface changed size (host windows).
    std::function<void()> onResized;

    // Composes what changed and presents it; nothing (false) when nothing changed.
    bool present();
    // A loop over several runtimes (EventLoop) drives each through these:
    // the input waiting for it, then its due timers and the moves that
    // hidden controls uncovered, then present().
    void takeInput() { drainInput(); }
    void runDueWork() {
        fireDueTimers();
        deliverUncovered();
    }
    // When the earliest timer is due; nullopt when none runs.
    std::optional<Millis> nextDue() const;
    // Start-up work running on a thread of its own (the desktop's outline,
    // worked out while the window comes up) that the frames need: `finish`
    // waits for it and puts its result in place. It runs once, at the next
    // present, before the frame's pixels are touched.
    void finishBeforeNextFrame(std::function<void()> finish) { finishers_.push_back(std::move(finish)); }
    // Forces the whole screen to be composed again.
    void damageAll();

    // At most one overlay; null removes it. It must outlive its use here.
    void setOverlay(FrameOverlay* overlay) { overlay_ = overlay; }

    // Bookkeeping for controls and timers.
    void addDamage(platform::PixelRect rect);
    void attach(Control* control);
    void detach(Control* control);
    void attach(Timer* timer);
    void detach(Timer* timer);

    // Input as the platform delivers it.
    void dispatch(const platform::InputEvent& event);
    // A control that covered `area` (screen pixels) was hidden: if the
    // pointer rests there, whatever now lies under it gets a move at the
    // pointer's place, as a window system reports the pointer to the window
    // that a closing child uncovers.
    void uncovered(platform::PixelRect area);

private:
    void fireDueTimers();
    void drainInput();
    void deliverUncovered();
    void composeTree(Canvas& canvas, Control* control, const platform::PixelRect& area);
    void composeAround(Canvas& canvas, Control& control, const platform::PixelRect& area,
                       const std::vector<Control*>& children);
    Control* hitTest(Control* control, int x, int y);
    Canvas& frameCanvas(const platform::FrameBuffer& frame);

    platform::Platform& platform_;
    Clock& clock_;
    platform::ScreenInfo screen_;
    std::unique_ptr<TextEngine> text_;
    RandomGenerator random_;
    Form* form_ = nullptr;
    PictureBox* focus_ = nullptr;
    FrameOverlay* overlay_ = nullptr;
    std::vector<Control*> controls_;
    std::vector<Timer*> timers_;
    std::vector<platform::PixelRect> damage_;
    // Where the platform last reported the pointer, in screen pixels.
    std::optional<platform::InputEvent> pointer_;
    std::vector<platform::InputEvent> uncoveredMoves_;
    std::vector<platform::PixelRect> presented_;
    std::vector<std::function<void()>> finishers_;
    // The canvas on the frame's pixels, kept while they stay where they are.
    std::unique_ptr<Canvas> frameCanvas_;
    platform::FrameBuffer canvasFrame_;
    std::int16_t pointerCount_ = 0;
    bool ended_ = false;
    int exitStatus_ = 0;
};

}  // namespace sszek::runtime
