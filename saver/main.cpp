// sszek: the screen saver program. Chooses where the show is drawn (the
// screen, a window, a host's window or a recording), then hands over to the
// form: its load handler, the event loop, and the scene engine.
#include "platform/address_space.h"
#include "platform/display.h"
#include "platform/end_signals.h"
#include "runtime/frame_rate_overlay.h"
#include "runtime/runtime.h"
#include "scenes/scene_engine.h"
#include "shell/form.h"
#include "shell/form_load.h"
#include "shell/desktop_outline.h"
#include "shell/frame_folder.h"
#include "shell/host_window.h"
#include "shell/options.h"
#include "shell/out_of_memory.h"
#include "shell/picture_file.h"
#include "shell/program_icon.h"
#include "shell/recorder.h"
#include "shell/recording_platform.h"
#include "shell/video_recorder.h"
#include "shell/windows_switches.h"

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

std::string baseName(const char* path) {
    std::string s = path ? path : "sszek";
#ifdef _WIN32
    // "C:\Windows\System32\sszek.scr" is the program "sszek".
    s = s.substr(s.find_last_of("/\\") + 1);
    const auto dot = s.find_last_of('.');
    if (dot != std::string::npos && dot > 0) s.erase(dot);
    return s;
#else
    return s.substr(s.find_last_of('/') + 1);
#endif
}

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
};

// Throws std::runtime_error with a complete one-line message.
Stage openStage(const shell::Options& options) {
    if (options.mode == shell::RunMode::Record)
        return {std::make_unique<shell::RecordingPlatform>(platform::ScreenInfo{options.recordSize, 15.0, 15.0}),
                std::make_unique<runtime::VirtualClock>(options.startTime.value_or(std::time(nullptr)))};
    if (options.commandLine == "/c")
        // The About box needs no surface: the form is loaded off screen and
        // its load handler shows the box and ends.
        return {std::make_unique<platform::HeadlessPlatform>(platform::ScreenInfo{{640, 480}, 15.0, 15.0}),
                std::make_unique<runtime::RealClock>()};
    platform::DisplayOptions d;
    d.mode = options.mode == shell::RunMode::Window ? platform::DisplayMode::Window
             : options.mode == shell::RunMode::Host ? platform::DisplayMode::Host
                                                    : platform::DisplayMode::FullScreen;
    d.windowSize = options.windowSize;
    d.hostWindow = options.hostWindow;
    if (const char* env = std::getenv("XSCREENSAVER_WINDOW")) d.hostWindowEnv = env;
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

// With a seed the show repeats, aphorisms included: live, and a recording
// frame for frame.
void seedAphorisms(shell::SaverForm& form, std::uint16_t seed) {
    form.AphorismLibrary.onLoad = [seed](runtime::ExternalLibrary& library) {
        if (void* p = library.optionalSymbol("ZEKSEED")) reinterpret_cast<void (*)(std::uint16_t)>(p)(seed);
    };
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
        if (options.mode != shell::RunMode::Record && platform::showMessageBox(shell::kApplicationTitle, shell::aboutText()))
            return;
    } catch (const platform::PlatformError& e) {
        // The box's module is missing or broken: the text still reaches the
        // user, and the status says the installation needs mending.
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

// Whichever recorder the output's name asks for, fed every presented frame.
struct Recorders {
    std::unique_ptr<shell::FrameRecorder> frames;
    std::unique_ptr<shell::VideoRecorder> video;
};

void startRecording(const shell::Options& options, runtime::Runtime& rt, Recorders& recorders) {
    if (options.mode != shell::RunMode::Record) return;
    if (shell::isVideoFileName(options.recordPath)) {
        recorders.video = std::make_unique<shell::VideoRecorder>(options.recordPath, rt.screenPixels(), options.rate);
        rt.onFramePresented = [&video = *recorders.video](runtime::Millis now, const platform::FrameBuffer& frame) {
            video.frame(now, frame);
        };
    } else {
        // Frames of an earlier recording would mix with these ones.
        const std::string summary = shell::removeEarlierFrames(options.recordPath).summary(options.recordPath);
        if (!summary.empty()) std::cerr << summary << "\n";
        recorders.frames = std::make_unique<shell::FrameRecorder>(options.recordPath);
        rt.onFramePresented = [&frames = *recorders.frames, &rt](runtime::Millis now,
                                                                   const platform::FrameBuffer& frame) {
            frames.frame(now, frame, rt.presentedDamage());
        };
    }
}

void followHostResize(shell::SaverForm& form, const shell::LoadEnvironment& env) {
    runtime::Runtime& rt = form.rt;
    rt.onResized = [&form, &env, &rt] {
        coverScreen(form);
        // The outline follows the new size; a host's screenshot is
        // still there to read again.
        const platform::PixelSize px = rt.screenPixels();
        if (auto desktop = env.readDesktop())
            *form.Form1.persistentImage = shell::outlineOf(*desktop, px.width, px.height);
        else
            *form.Form1.persistentImage = platform::Image{};
    };
}

// Plays a recording to its end on the virtual clock.
int recordToEnd(const shell::Options& options, runtime::Runtime& rt, Recorders& recorders) {
    const auto end = static_cast<runtime::Millis>(options.durationSeconds * 1000);
    rt.runUntil(end);
    if (recorders.video) recorders.video->finish(rt.ended() ? rt.clock().now() : end);
    return rt.ended() ? rt.exitStatus() : 0;
}

// Every part of the program that talks to the window system (SDL, Xlib)
// finds its display through $DISPLAY.
void chooseDisplay(const std::string& name) {
#ifdef _WIN32
    if (::_putenv_s("DISPLAY", name.c_str()) != 0)
#else
    if (::setenv("DISPLAY", name.c_str(), 1) != 0)
#endif
        throw std::runtime_error("sszek: cannot choose the display " + name + ": " + std::strerror(errno) +
                                 "; set DISPLAY instead of passing --display");
}

int play(const shell::Options& options, const std::string& programName) {
    // A bad file is refused before a display is opened; its size is judged
    // against the screen, before anything is shown.
    std::optional<shell::PictureFile> desktopPicture;
    if (options.desktopFile) desktopPicture.emplace(*options.desktopFile);

    const bool about = options.commandLine == "/c";
    const bool hosted = options.mode == shell::RunMode::Host;
    Stage stage = openStage(options);
    platform::Platform& display = *stage.display;
    std::optional<platform::Image> desktopFile;
    if (desktopPicture) {
        desktopFile = desktopPicture->decode(display.screen().size);
        desktopPicture.reset();
    }

    runtime::Runtime rt(display, *stage.clock);
    rt.commandLine = options.commandLine;
    rt.programName = programName;
    // A recording checks before its first frame is written; on a screen the
    // first frame has no text and shows while fontconfig starts on Pango's
    // thread, and the check comes right after it.
    const bool checkFontsFirst = options.mode == shell::RunMode::Record;
    if (!about && checkFontsFirst && !canDrawJapanese(rt)) return 1;

    shell::SaverForm form(rt);
    shell::wireInputHandlers(form);
    if (hosted) leaveInputToHost(form);
    scenes::installSceneEngine(form);
    form.OnlyScene = options.scene;
    if (options.seed) seedAphorisms(form, *options.seed);

    shell::LoadEnvironment env;
    env.seed = options.seed;
    env.outlineWhileShowing = true;
    env.showAbout = [&options] { showAboutBox(options); };
    env.readDesktop = [&desktopFile, &display]() -> std::optional<platform::Image> {
        if (desktopFile) return desktopFile;
        return display.readDesktop();
    };
    if (!desktopFile) env.keepDesktop = [&display] { return display.keepDesktop(); };
    takeScreenLock(options, env, display);

    Recorders recorders;
    try {
        try {
            shell::Form_Load(form, env);
        } catch (const runtime::ProgramEnd& end) {
            return end.status;
        }
        startRecording(options, rt, recorders);
        std::optional<runtime::FrameRateOverlay> frameRate;
        if (options.showFrameRate) frameRate.emplace(rt);
        if (hosted) followHostResize(form, env);
        // The surface covers the screen in its own colour from the moment it
        // maps, before the first frame is sent.
        display.setBackground(shell::surfaceBackground(form));
        display.show();
        rt.damageAll();
        rt.present();
        if (!checkFontsFirst && !canDrawJapanese(rt)) {
            shell::restorePointer(form);
            return 1;
        }
        if (options.mode == shell::RunMode::Record) return recordToEnd(options, rt, recorders);
        return rt.run();
    } catch (const runtime::RuntimeFailure& failure) {
        shell::restorePointer(form);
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
    const std::string programName = baseName(argv[0]);
    std::vector<std::string> args(argv + 1, argv + argc);
    shell::Options options;
    try {
        options = shell::parseOptions(args, std::getenv("XSCREENSAVER_WINDOW"),
                                      [](int n) { return scenes::isSceneNumber(n); });
#ifdef _WIN32
        shell::applyScreenSaverSwitches(options);
#endif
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
            writeToStdout("sszek " SSZEK_VERSION "\n", "the version");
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
