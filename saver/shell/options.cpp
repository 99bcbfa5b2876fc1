#include "shell/options.h"

#include "runtime/dates.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sszek::shell {
namespace {

[[noreturn]] void usage(const std::string& what) {
    throw UsageError("sszek: " + what + "; see 'sszek --help'");
}

long long parseInteger(const std::string& option, const std::string& text, long long low, long long high) {
    if (text.empty()) usage(option + " needs a number");
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || value < low || value > high)
        usage(option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
              ", not '" + text + "'");
    return value;
}

platform::PixelSize parseSize(const std::string& option, const std::string& text) {
    const auto x = text.find('x');
    if (x == std::string::npos) usage(option + " takes WIDTHxHEIGHT, e.g. 640x480, not '" + text + "'");
    const int w = static_cast<int>(parseInteger(option + " width", text.substr(0, x), 16, 16384));
    const int h = static_cast<int>(parseInteger(option + " height", text.substr(x + 1), 16, 16384));
    return {w, h};
}

std::uint64_t parseWindowId(const std::string& option, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const unsigned long long id = std::strtoull(text.c_str(), &end, 0);  // decimal or 0x hex
    if (text.empty() || *end != '\0' || errno == ERANGE || id == 0)
        usage(option + " takes an X window id, decimal or 0x hex, not '" + text + "'");
    return id;
}

}  // namespace

std::string usageText() {
    return "usage: sszek [/c] [--window[=WxH]] [--scene N] [--seed N] [--desktop FILE.png]\n"
           "       sszek --record DIR|FILE.mp4|FILE.webm|FILE.gif [--duration SECONDS] [--size WxH]\n"
           "             [--fps N] [--seed N] [--start-time YYYY-MM-DDTHH:MM:SS] [--desktop FILE.png] [--scene N]\n"
           "       sszek --root | --window-id ID   (as an xscreensaver hack; also $XSCREENSAVER_WINDOW)\n"
           "\n"
           "A Japanese screen saver. Without options it covers every screen until the mouse\n"
           "moves or a key is pressed. /c shows the About box.\n"
           "\n"
           "  --window[=WxH]   play in an ordinary window (default 640x480)\n"
           "  --scene N        play only scene N again and again (1-6, or 99)\n"
           "  --seed N         fixed random numbers (0-65535), for a show that repeats\n"
           "  --desktop FILE   take the desktop picture from a PNG file\n"
           "  --record OUT     no display: play on a virtual clock into PNG frames in the\n"
           "                   folder OUT, or into a video through ffmpeg\n"
           "  --duration S     length of a recording in seconds (default 60)\n"
           "  --size WxH       size of a recording (default 640x480)\n"
           "  --fps N          frames per second of a video recording (default 20)\n"
           "  --start-time T   local time at which a recording starts\n"
           "  --help, --version\n";
}

Options parseOptions(const std::vector<std::string>& args, const char* hostWindowEnv,
                     const std::function<bool(int)>& sceneExists) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) o.commandLine += ' ';
        o.commandLine += args[i];
    }
    bool record = false, window = false, host = false;
    bool recordOnly = false;
    std::string recordOnlyOption;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string name = a, value;
        bool hasValue = false;
        if (a.rfind("--", 0) == 0) {
            const auto eq = a.find('=');
            if (eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                hasValue = true;
            }
        }
        auto next = [&]() -> std::string {
            if (hasValue) return value;
            if (i + 1 >= args.size()) usage(name + " needs a value");
            return args[++i];
        };
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "--window") {
            window = true;
            if (hasValue) o.windowSize = parseSize("--window", value);
        } else if (name == "--record") {
            record = true;
            o.recordPath = next();
            if (o.recordPath.empty()) usage("--record needs a folder or a video file name");
        } else if (name == "--duration") {
            const std::string v = next();
            char* end = nullptr;
            errno = 0;
            o.durationSeconds = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || errno || !std::isfinite(o.durationSeconds) || o.durationSeconds <= 0 ||
                o.durationSeconds > 7 * 24 * 3600)
                usage("--duration takes a number of seconds above 0, not '" + v + "'");
            recordOnly = true;
            recordOnlyOption = name;
        } else if (name == "--size") {
            o.recordSize = parseSize("--size", next());
            recordOnly = true;
            recordOnlyOption = name;
        } else if (name == "--fps") {
            o.fps = static_cast<int>(parseInteger("--fps", next(), 1, 120));
            recordOnly = true;
            recordOnlyOption = name;
        } else if (name == "--seed") {
            o.seed = static_cast<std::uint16_t>(parseInteger("--seed", next(), 0, 65535));
        } else if (name == "--start-time") {
            const std::string v = next();
            std::time_t t;
            if (!runtime::parseLocalDateTime(v, t))
                usage("--start-time takes a local time as YYYY-MM-DDTHH:MM:SS, not '" + v + "'");
            o.startTime = t;
            recordOnly = true;
            recordOnlyOption = name;
        } else if (name == "--desktop") {
            o.desktopFile = next();
        } else if (name == "--scene") {
            const std::string v = next();
            const long long n = parseInteger("--scene", v, 0, 32767);
            if (!sceneExists(static_cast<int>(n))) usage("--scene takes a scene number (1 to 6, or 99), not '" + v + "'");
            o.scene = static_cast<std::int16_t>(n);
        } else if (name == "-root" || name == "--root") {
            host = true;
        } else if (name == "-window-id" || name == "--window-id") {
            host = true;
            o.hostWindow = parseWindowId(name, next());
        } else if (a.rfind("--", 0) == 0) {
            usage("unknown option '" + a + "'");
        }
        // Anything else ("/s", "/S", "/p 1234", ...) runs the saver, as the
        // desktop's screen-saver convention expects.
    }
    if (!host && hostWindowEnv && *hostWindowEnv && !record && !window) {
        host = true;
        o.hostWindow = parseWindowId("XSCREENSAVER_WINDOW", hostWindowEnv);
    }
    if ((record ? 1 : 0) + (window ? 1 : 0) + (host ? 1 : 0) > 1)
        usage("choose one of --record, --window and --root/--window-id");
    if (recordOnly && !record) usage(recordOnlyOption + " only applies to --record");
    o.mode = record ? RunMode::Record : window ? RunMode::Window : host ? RunMode::Host : RunMode::FullScreen;
    return o;
}

}  // namespace sszek::shell
