// sszek: the screen saver program. Chooses where the show is drawn (the
// screen, a window, a host's window or a recording), then hands over to the
// form: its load handler, the event loop, and the scene engine.
#include "platform/display.h"
#include "platform/instance_lock.h"
#include "runtime/runtime.h"
#include "scenes/scene_engine.h"
#include "shell/form.h"
#include "shell/form_load.h"
#include "shell/desktop_outline.h"
#include "shell/host_window.h"
#include "shell/options.h"
#include "shell/picture_file.h"
#include "shell/recorder.h"
#include "shell/video_recorder.h"

#include <malloc.h>

#include <clocale>
#include <cstdlib>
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
    return s.substr(s.find_last_of('/') + 1);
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
        return {std::make_unique<platform::HeadlessPlatform>(platform::ScreenInfo{options.recordSize, 15.0, 15.0}),
                std::make_unique<runtime::VirtualClock>(options.startTime.value_or(std::time(nullptr)))};
    if (options.commandLine == "/c")
        // The About box needs no surface: the form is loaded off screen and
        // its load handler shows the box and ends.
        return {std::make_unique<platform::HeadlessPlatform>(platform::ScreenInfo{{640, 480}, 15.0, 15.0}),
                std::make_unique<runtime::RealClock>()};
    if (!platform::displayAvailable())
        throw std::runtime_error(
            "sszek: no display to draw on (DISPLAY is not set or cannot be opened); start it in an X session, or "
            "record the show without one: sszek --record DIR");
    platform::DisplayOptions d;
    d.mode = options.mode == shell::RunMode::Window ? platform::DisplayMode::Window
             : options.mode == shell::RunMode::Host ? platform::DisplayMode::Host
                                                    : platform::DisplayMode::FullScreen;
    d.windowSize = options.windowSize;
    d.hostWindow = options.hostWindow;
    if (options.mode == shell::RunMode::Host) {
        const auto host = shell::resolveHostWindow(options.hostWindow, std::getenv("XSCREENSAVER_WINDOW"));
        if (!host)
            throw std::runtime_error(
                "sszek: the window to draw into does not exist on the display; pass the id of an existing window "
                "with --window-id, or let the screen saver host start sszek");
        d.hostWindow = host->id;
        d.logicalSize = shell::previewLogicalSize(host->size);
    }
    return {platform::openDisplay(d), std::make_unique<runtime::RealClock>()};
}

int play(const shell::Options& options, const std::string& programName) {
    std::optional<platform::Image> desktopFile;
    if (options.desktopFile) desktopFile = shell::readPng(*options.desktopFile);

    const bool about = options.commandLine == "/c";
    const bool hosted = options.mode == shell::RunMode::Host;
    const bool video = options.mode == shell::RunMode::Record && shell::isVideoFileName(options.recordPath);
    Stage stage = openStage(options);
    std::unique_ptr<platform::Platform>& display = stage.display;
    std::unique_ptr<runtime::Clock>& clock = stage.clock;

    runtime::Runtime rt(*display, *clock);
    rt.commandLine = options.commandLine;
    rt.programName = programName;

    if (!about) {
        const runtime::FontSpec face{shell::kFormFace, 12, false};
        if (!rt.text().canDrawJapanese(face)) {
            std::cerr << "sszek: no installed font can draw Japanese; install the Debian package "
                         "fonts-ipafont-mincho (apt-get install fonts-ipafont-mincho)\n";
            return 1;
        }
    }

    shell::SaverForm form(rt);
    shell::wireInputHandlers(form);
    if (hosted) {
        // The host ends its hack itself; the pointer and keys are its business.
        form.Picture1.onMouseMove = nullptr;
        form.Picture1.onKeyDown = nullptr;
    }
    scenes::installSceneEngine(form);
    form.OnlyScene = options.scene;
    if (options.mode == shell::RunMode::Record && options.seed) {
        // A recording with a seed repeats frame for frame, aphorisms included.
        const std::uint16_t seed = *options.seed;
        form.AphorismLibrary.onLoad = [seed](runtime::ExternalLibrary& library) {
            if (void* p = library.optionalSymbol("ZEKSEED")) reinterpret_cast<void (*)(std::uint16_t)>(p)(seed);
        };
    }

    std::optional<platform::InstanceLock> lock;
    shell::LoadEnvironment env;
    env.seed = options.seed;
    env.showAbout = [&] {
        if (options.mode == shell::RunMode::Record || !platform::showMessageBox(shell::kApplicationTitle, shell::aboutText()))
            // Without a display the box's text goes to standard output.
            std::cout << shell::kApplicationTitle << "\n" << shell::aboutText() << std::endl;
    };
    env.readDesktop = [&]() -> std::optional<platform::Image> {
        if (desktopFile) return desktopFile;
        return display->readDesktop();
    };
    if (options.mode == shell::RunMode::FullScreen || options.mode == shell::RunMode::Window) {
        // Recordings and host windows may run beside a saver; the screen itself
        // takes one saver per user and display.
        env.acquireSingleInstance = [&] {
            lock = platform::InstanceLock::tryAcquire(platform::currentDisplayName());
            return lock.has_value();
        };
    }

    std::unique_ptr<shell::FrameRecorder> recorder;
    std::unique_ptr<shell::VideoRecorder> videoRecorder;
    try {
        try {
            shell::Form_Load(form, env);
        } catch (const runtime::ProgramEnd& end) {
            return end.status;
        }
        if (video) {
            videoRecorder = std::make_unique<shell::VideoRecorder>(options.recordPath, rt.screenPixels(), options.fps);
            rt.onFramePresented = [&](runtime::Millis now, const platform::FrameBuffer& frame) {
                videoRecorder->frame(now, frame);
            };
        } else if (options.mode == shell::RunMode::Record) {
            recorder = std::make_unique<shell::FrameRecorder>(options.recordPath);
            rt.onFramePresented = [&](runtime::Millis now, const platform::FrameBuffer& frame) {
                recorder->frame(now, frame);
            };
        }
        if (hosted) {
            rt.onResized = [&] {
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
        display->show();
        rt.damageAll();
        rt.present();
        if (options.mode == shell::RunMode::Record) {
            const auto end = static_cast<runtime::Millis>(options.durationSeconds * 1000);
            rt.runUntil(end);
            if (videoRecorder) videoRecorder->finish(rt.ended() ? rt.clock().now() : end);
            return rt.ended() ? rt.exitStatus() : 0;
        }
        return rt.run();
    } catch (const runtime::RuntimeFailure& failure) {
        shell::restorePointer(form);
        std::cerr << failure.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Full-screen images are megabytes each and come and go with the scenes;
    // a fixed threshold keeps every one of them in its own mapping, so its
    // memory goes back to the system when it is freed and untouched pages
    // are never committed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    const std::string programName = baseName(argv[0]);
    std::vector<std::string> args(argv + 1, argv + argc);
    shell::Options options;
    try {
        options = shell::parseOptions(args, std::getenv("XSCREENSAVER_WINDOW"),
                                      [](int n) { return scenes::isSceneNumber(n); });
    } catch (const shell::UsageError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << shell::usageText();
        return 0;
    }
    if (options.version) {
        std::cout << "sszek " SSZEK_VERSION "\n";
        return 0;
    }
    try {
        return play(options, programName);
    } catch (const std::exception& e) {
        // Complete messages from the platform, the picture file or the recorder.
        std::cerr << e.what() << "\n";
        return 1;
    }
}
