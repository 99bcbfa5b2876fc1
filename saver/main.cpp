// sszek: the screen saver program. Chooses where the show is drawn (the
// screen, a window, a host's window or a recording), then hands over to the
// form: its load handler, the event loop, and the scene engine.
#include "platform/address_space.h"
#include "platform/display.h"
#include "platform/end_signals.h"
#include "platform/monitor_views.h"
#include "printable.h"
#include "runtime/event_loop.h"
#include "runtime/frame_rate_overlay.h"
#include "runtime/runtime.h"
#include "scenes/scene_engine.h"
#include "shell/about_box.h"
#include "shell/desktop_outline.h"
#include "shell/form.h"
#include "shell/form_load.h"
#include "shell/host_window.h"
#include "shell/options.h"
#include "shell/out_of_memory.h"
#include "shell/picture_file.h"
#include "shell/program_icon.h"
#include "shell/recorder.h"
#include "shell/recording_end.h"
#include "shell/recording_platform.h"
#include "shell/system_start.h"
#include "shell/video_recorder.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#ifndef SSZEK_VERSION
#define SSZEK_VERSION "0"
#endif

namespace {

using namespace sszek;

// The form covers the whole surface: at the start and whenever the host
// resizes its window.
void coverScreen(shell::SaverForm& form) {
    runtime::Runtime& rt = form.rt;
    form.Form1.setRect({0, 0, rt.screenWidth(), rt.screenHeight()});
    form.Picture1.setHeight(rt.screenHeight());
    form.Picture1.setWidth(rt.screenWidth());
}

// Where the show is drawn and which clock paces it.
struct Stage {
    std::unique_ptr<platform::Platform> display;
    std::unique_ptr<runtime::Clock> clock;
    shell::RecordingPlatform* recording = nullptr;  // the display, for a recording
};

// Throws std::runtime_error with a complete one-line message.
Stage openStage(const shell::Options& options) {
    if (options.mode == shell::RunMode::Record) {
        auto recording =
            std::make_unique<shell::RecordingPlatform>(platform::ScreenInfo{options.recordSize, 15.0, 15.0});
        std::vector<platform::Monitor> monitors;
        for (const platform::PixelRect& r : options.recordMonitors) monitors.push_back({r, 15.0, 15.0});
        recording->setMonitors(std::move(monitors));
        shell::RecordingPlatform* surface = recording.get();
        return {std::move(recording),
                std::make_unique<runtime::VirtualClock>(options.startTime.value_or(std::time(nullptr))), surface};
    }
    if (options.commandLine == "/c")
        // The About box needs no surface: the form is loaded off screen and
        // its load handler shows the box and ends.
        return {std::make_unique<platform::HeadlessPlatform>(platform::ScreenInfo{{640, 480}, 15.0, 15.0}),
                std::make_unique<runtime::RealClock>()};
    platform::DisplayOptions d;
    d.mode = options.mode == shell::RunMode::Window ? platform::DisplayMode::Window
             : options.mode == shell::RunMode::Host ? platform::DisplayMode::Host
                                                    : platform::DisplayMode::FullScreen;
    // A display named on the command line is an X display, whatever else
    // the session offers.
    d.displayName = options.display.value_or("");
    d.windowSize = options.windowSize;
    d.hostWindow = options.hostWindow;
    d.hostLogicalSize = shell::previewLogicalSize;
    d.icon = shell::programIcon();
    return {platform::openDisplay(d), std::make_unique<runtime::RealClock>()};
}

bool canDrawJapanese(runtime::Runtime& rt) {
    const runtime::FontSpec face{shell::kFormFace, 12, false};
    if (rt.text().canDrawJapanese(face)) return true;
    std::cerr << "sszek: no installed font can draw Japanese; install the Debian package "
                 "fonts-ipafont-mincho (apt-get install fonts-ipafont-mincho)\n";
    return false;
}

// The host ends its hack itself; the pointer and keys are its business.
void leaveInputToHost(shell::SaverForm& form) {
    form.Picture1.onMouseMove = nullptr;
    form.Picture1.onKeyDown = nullptr;
}

// Throws std::runtime_error with a complete message when `text` cannot be
// written: output that was asked for and is lost is a failure.
void writeToStdout(const std::string& text, const char* what) {
    errno = 0;
    std::cout << text << std::flush;
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
    const int error = errno;
    throw std::runtime_error(std::string("sszek: cannot write ") + what + " to standard output" +
                             (error ? std::string(": ") + std::strerror(error) : std::string()) +
                             "; send it to a file or a terminal that takes it");
}

void showAboutBox(const shell::Options& options) {
    const std::string text = std::string(shell::kApplicationTitle) + "\n" + shell::aboutText() + "\n";
    try {
        if (options.mode != shell::RunMode::Record &&
            shell::showAboutBox(shell::kApplicationTitle, shell::aboutText(), options.display.value_or("")))
            return;
    } catch (const std::runtime_error& e) {
        // A display that cannot be opened, or text that cannot be drawn: the
        // text still reaches the user, and the status says something needs
        // mending.
        std::cerr << e.what() << "\n";
        writeToStdout(text, "the About text");
        throw runtime::ProgramEnd{1};
    }
    // Without a display the box's text goes to standard output.
    writeToStdout(text, "the About text");
}

// Recordings and host windows may run beside a saver; the screen itself
// takes one show.
void takeScreenLock(const shell::Options& options, shell::LoadEnvironment& env, platform::Platform& display) {
    if (options.mode != shell::RunMode::FullScreen && options.mode != shell::RunMode::Window) return;
    env.acquireSingleInstance = [&display] { return display.claimSingleInstance(); };
}

// Whichever recorder the output's name asks for, fed every presented frame
// of the whole surface.
struct Recorders {
    std::unique_ptr<shell::FrameRecorder> frames;
    std::unique_ptr<shell::VideoRecorder> video;
};

// One monitor's show: a runtime and a form of its own on its view of the
// surface, sharing the clock and the aphorism library with the others.
struct MonitorShow {
    MonitorShow(platform::MonitorView& v, runtime::Clock& clock) : view(v), rt(v, clock), form(rt) {}
    platform::MonitorView& view;
    runtime::Runtime rt;
    shell::SaverForm form;
    shell::LoadEnvironment env;
    std::optional<runtime::FrameRateOverlay> frameRate;
};

// What every monitor's show is made from.
class Shows {
public:
    Shows(const shell::Options& options, const std::string& programName, runtime::Clock& clock,
          const std::optional<platform::Image>& desktopFile)
        : options_(options), programName_(programName), clock_(clock), desktopFile_(desktopFile) {}

    std::vector<std::unique_ptr<MonitorShow>>& all() { return shows_; }
    std::vector<runtime::Runtime*> runtimes() const {
        std::vector<runtime::Runtime*> r;
        for (const auto& s : shows_) r.push_back(&s->rt);
        return r;
    }

    // A show for `view`, loaded (Form_Load may end the program: ProgramEnd).
    MonitorShow& add(platform::MonitorView& view) {
        auto show = std::make_unique<MonitorShow>(view, clock_);
        MonitorShow& s = *show;
        shows_.push_back(std::move(show));
        const bool hosted = options_.mode == shell::RunMode::Host;
        s.rt.commandLine = options_.commandLine;
        s.rt.programName = programName_;
        shell::wireInputHandlers(s.form);
        if (hosted) leaveInputToHost(s.form);
        scenes::installSceneEngine(s.form);
        s.form.OnlyScene = options_.scene;
        if (options_.seed) seedAphorismsOnce(s.form, *options_.seed);

        // Each monitor its own random numbers; the first keeps the seed as given.
        if (options_.seed) s.env.seed = static_cast<std::uint64_t>(*options_.seed) + made_;
        ++made_;
        s.env.outlineWhileShowing = true;
        s.env.showAbout = [this] { showAboutBox(options_); };
        const platform::PixelRect rect = view.monitor().rect;
        s.env.readDesktop = [this, &view, rect]() -> std::optional<platform::Image> {
            if (desktopFile_) return platform::cropImage(*desktopFile_, rect);
            return view.readDesktop();
        };
        if (desktopFile_)
            // The picture does not change: it is cut to the monitor once the
            // screen is covered, so that a screen's worth of memory is not
            // filled before the surface shows.
            s.env.keepDesktop = [this, rect] {
                return platform::Platform::DesktopReader([this, rect]() -> std::optional<platform::Image> {
                    return platform::cropImage(*desktopFile_, rect);
                });
            };
        else
            s.env.keepDesktop = [&view] { return view.keepDesktop(); };
        takeScreenLock(options_, s.env, view);
        s.rt.onFramePresented = [this, &s](runtime::Millis now, const platform::FrameBuffer&) {
            if (onFrame) onFrame(s, now);
        };
        shell::Form_Load(s.form, s.env);
        followResize(s.form, s.env, hosted);
        return s;
    }

    // The show of a monitor that went away, before its view does.
    void retire(platform::MonitorView& view) {
        std::erase_if(shows_, [&view](const auto& s) { return &s->view == &view; });
    }

    // Each frame a show presents (recordings), with the show.
    std::function<void(const MonitorShow&, runtime::Millis now)> onFrame;

    void restorePointers() {
        for (auto& s : shows_) shell::restorePointer(s->form);
    }

private:
    // One sequence for the process: seeded by whichever show loads the
    // library first, never again by the others.
    void seedAphorismsOnce(shell::SaverForm& form, std::uint16_t seed) {
        form.AphorismLibrary.onLoad = [this, seed](runtime::ExternalLibrary& library) {
            if (aphorismsSeeded_) return;
            aphorismsSeeded_ = true;
            if (void* p = library.optionalSymbol("ZEKSEED")) reinterpret_cast<void (*)(std::uint16_t)>(p)(seed);
        };
    }

    // A resized surface is covered again; a host's screenshot is still there
    // to outline again, a screen's desktop is behind the show and its
    // outline stays as it was.
    static void followResize(shell::SaverForm& form, const shell::LoadEnvironment& env, bool hosted) {
        runtime::Runtime& rt = form.rt;
        rt.onResized = [&form, &env, &rt, hosted] {
            coverScreen(form);
            if (!hosted) return;
            const platform::PixelSize px = rt.screenPixels();
            if (auto desktop = env.readDesktop())
                *form.Form1.persistentImage = shell::outlineOf(*desktop, px.width, px.height);
            else
                *form.Form1.persistentImage = platform::Image{};
        };
    }

    const shell::Options& options_;
    const std::string& programName_;
    runtime::Clock& clock_;
    const std::optional<platform::Image>& desktopFile_;
    std::vector<std::unique_ptr<MonitorShow>> shows_;
    std::uint64_t made_ = 0;
    bool aphorismsSeeded_ = false;
};

// What changed on a show's monitor in the frame it presented last, in the
// surface's pixels, kept in `changed`.
const std::vector<platform::PixelRect>& surfaceDamage(const MonitorShow& s, std::vector<platform::PixelRect>& changed) {
    changed.clear();
    for (platform::PixelRect d : s.rt.presentedDamage()) {
        d.x += s.view.monitor().rect.x;
        d.y += s.view.monitor().rect.y;
        changed.push_back(d);
    }
    return changed;
}

// Set before the shows are made: every frame any monitor presents is a
// frame of the whole surface.
void startRecording(const shell::Options& options, platform::Platform& display, Shows& shows, Recorders& recorders) {
    if (options.mode != shell::RunMode::Record) return;
    if (shell::isVideoFileName(options.recordPath)) {
        recorders.video =
            std::make_unique<shell::VideoRecorder>(options.recordPath, display.screen().size, options.rate);
        shows.onFrame = [&video = *recorders.video, &display, changed = std::vector<platform::PixelRect>()](
                            const MonitorShow& s, runtime::Millis now) mutable {
            video.frame(now, display.frameBuffer(), surfaceDamage(s, changed));
        };
    } else {
        // Frames of an earlier recording would mix with these ones; it
        // takes away those and nothing else.
        recorders.frames = std::make_unique<shell::FrameRecorder>(options.recordPath);
        const std::string summary = recorders.frames->earlierRecording().summary(options.recordPath);
        if (!summary.empty()) std::cerr << summary << "\n";
        shows.onFrame = [&frames = *recorders.frames, &display, changed = std::vector<platform::PixelRect>()](
                            const MonitorShow& s, runtime::Millis now) mutable {
            frames.frame(now, display.frameBuffer(), surfaceDamage(s, changed));
        };
    }
}

// Plays a recording to its end on the virtual clock. One that a signal cut
// short keeps what it has, says so and ends with 128 + the signal's number,
// as a program the signal had killed would, so that a script can tell.
int recordToEnd(const shell::Options& options, runtime::EventLoop& loop, runtime::Clock& clock, Recorders& recorders,
                const shell::RecordingPlatform& surface) {
    const auto end = static_cast<runtime::Millis>(options.durationSeconds * 1000);
    loop.runUntil(end);
    const runtime::Millis stop = loop.ended() ? clock.now() : end;
    if (recorders.video) recorders.video->finish(stop);
    if (const int signal = surface.cutBySignal()) {
        shell::CutRecording cut;
        cut.signalName = platform::endSignalName(signal);
        cut.at = stop;
        cut.askedSeconds = options.durationSeconds;
        cut.output = options.recordPath;
        cut.video = recorders.video != nullptr;
        cut.frames = recorders.video    ? recorders.video->framesWritten()
                     : recorders.frames ? recorders.frames->framesWritten()
                                        : 0;
        std::cerr << shell::cutRecordingLine(cut) << "\n";
        return 128 + signal;
    }
    return loop.ended() ? loop.exitStatus() : 0;
}

// Every part of the program that talks to X, and the children it starts,
// find the display through $DISPLAY.
void chooseDisplay(const std::string& name) {
    if (!shell::setEnvironment("DISPLAY", name))
        throw std::runtime_error("sszek: cannot choose the display " + printable(name) + ": " + std::strerror(errno) +
                                 "; set DISPLAY instead of passing --display");
}

int play(const shell::Options& options, const std::string& programName) {
    // A bad file is refused before a display is opened; its size is judged
    // against the screen, before anything is shown.
    std::optional<shell::PictureFile> desktopPicture;
    if (options.desktopFile) desktopPicture.emplace(*options.desktopFile);

    const bool about = options.commandLine == "/c";
    Stage stage = openStage(options);
    platform::Platform& display = *stage.display;
    std::optional<platform::Image> desktopFile;
    if (desktopPicture) {
        desktopFile = desktopPicture->decode(display.screen().size);
        desktopPicture.reset();
    }

    platform::SharedSurface surface(display);
    runtime::EventLoop loop(
        *stage.clock, [&surface](std::optional<std::chrono::milliseconds> timeout) { surface.waitAndRoute(timeout); });
    Shows shows(options, programName, *stage.clock, desktopFile);
    // A recording checks before its first frame is written; on a screen the
    // first frame has no text and shows while fontconfig starts on Pango's
    // thread, and the check comes right after it.
    const bool checkFontsFirst = options.mode == shell::RunMode::Record;

    Recorders recorders;
    try {
        try {
            for (std::size_t i = 0; i < surface.size(); ++i) {
                MonitorShow& s = shows.add(surface.view(i));
                if (i == 0 && !about && checkFontsFirst && !canDrawJapanese(s.rt)) {
                    shows.restorePointers();
                    return 1;
                }
                if (about) break;
            }
        } catch (const runtime::ProgramEnd& end) {
            return end.status;
        }
        loop.setShows(shows.runtimes());
        startRecording(options, display, shows, recorders);
        if (options.showFrameRate) shows.all().front()->frameRate.emplace(shows.all().front()->rt);
        // A monitor that comes, goes or changes gets a show of its own,
        // between the shows' handlers, never inside one.
        loop.betweenRounds = [&] {
            if (!surface.layoutChanged()) return;
            const auto changed = surface.relayout([&shows](platform::MonitorView& v) { shows.retire(v); });
            for (platform::MonitorView* v : changed.added) shows.add(*v).rt.damageAll();
            loop.setShows(shows.runtimes());
        };
        // The surface covers the screen in its own colour from the moment it
        // maps, before the first frame is sent.
        surface.setBackground(shell::surfaceBackground(shows.all().front()->form));
        surface.show();
        for (auto& s : shows.all()) s->rt.damageAll();
        loop.presentAll();
        if (!checkFontsFirst && !canDrawJapanese(shows.all().front()->rt)) {
            shows.restorePointers();
            return 1;
        }
        if (stage.recording) return recordToEnd(options, loop, *stage.clock, recorders, *stage.recording);
        return loop.run();
    } catch (const runtime::RuntimeFailure& failure) {
        shows.restorePointers();
        std::cerr << failure.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // First of all: a host may end its hack the moment it has started it.
    platform::catchEndSignals();
    platform::settleMemoryUse();
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    const std::string programName = shell::programNameOf(argv[0]);
    std::vector<std::string> args(argv + 1, argv + argc);
    shell::Options options;
    try {
        options = shell::parseOptions(args, std::getenv("XSCREENSAVER_WINDOW"),
                                      [](int n) { return scenes::isSceneNumber(n); });
        shell::applySystemSwitches(options);
    } catch (const shell::UsageError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    try {
        if (options.help) {
            writeToStdout(shell::usageText(), "the help text");
            return 0;
        }
        if (options.version) {
            writeToStdout("sszek " SSZEK_VERSION
                          "\n"
                          "Copyright (c) 2026 the SSZEK developers\n"
                          "MIT License: free to use, copy, change and share; it comes with no warranty.\n",
                          "the version");
            return 0;
        }
        if (options.display) chooseDisplay(*options.display);
        return play(options, programName);
    } catch (const std::bad_alloc& e) {
        std::cerr << shell::outOfMemoryMessage(options, e) << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Complete messages from the platform, the picture file or the recorder.
        std::cerr << e.what() << "\n";
        return 1;
    }
}
