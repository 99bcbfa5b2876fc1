/*
 * Turns the arguments and the host's window variable into one Options, or throws UsageError at the
 * first fault. parseOptions runs getopt_long_only over copies of the arguments and hands each
 * value to the parser for its kind, which returns a value within its limits or ends in usage.
 * Options may come in any order, so rules that tie several together wait until the loop is over:
 * one mode at a time, recording options only with --record, monitors inside the recording's size.
 * Getopt's state is global, so a mutex covers the parsing.
 */
#include "shell/options.h"

#include "runtime/dates.h"
#include "shell/host_window_id.h"

#include "printable.h"

#include <getopt.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sszek::shell {
namespace {

// Never returns, so a parser can call it in a branch and go on below as if the value were good.
[[noreturn]] void usage(const std::string& what) { usageError(what); }

// The ids start above every character code, so none can be taken for the '?', ':' and 1 that
// getopt returns for faults and plain arguments.
enum OptionId : int {
    kHelp = 256,
    kVersion,
    kWindow,
    kWindowId,
    kRoot,
    kRecord,
    kDuration,
    kSize,
    kMonitors,
    kRate,
    kSeed,
    kStartTime,
    kDesktop,
    kScene,
    kDisplay,
    kFps,
    kNoFps,
};

// --window's size is optional, so it is read here rather than by getopt:
// after "=", or as the next argument when that starts like a size.
const ::option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"window", optional_argument, nullptr, kWindow},
    {"window-id", required_argument, nullptr, kWindowId},
    {"root", no_argument, nullptr, kRoot},
    {"record", required_argument, nullptr, kRecord},
    {"duration", required_argument, nullptr, kDuration},
    {"size", required_argument, nullptr, kSize},
    {"monitors", required_argument, nullptr, kMonitors},
    {"rate", required_argument, nullptr, kRate},
    {"seed", required_argument, nullptr, kSeed},
    {"start-time", required_argument, nullptr, kStartTime},
    {"desktop", required_argument, nullptr, kDesktop},
    {"scene", required_argument, nullptr, kScene},
    {"display", required_argument, nullptr, kDisplay},
    {"fps", no_argument, nullptr, kFps},
    {"no-fps", no_argument, nullptr, kNoFps},
    {nullptr, 0, nullptr, 0},
};

// Compares characters directly, so the locale has no say and a negative char is simply not a
// digit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Empty text is not a number, which is how parseSize comes to refuse "640x" and "x480".
bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!isDigit(c)) return false;
    return true;
}

// Digits only: no sign, no blanks, nothing after.
std::optional<unsigned long long> wholeNumber(const std::string& text, int base = 10) {
    if (text.empty()) return std::nullopt;
    unsigned long long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+' || *first == '-') return std::nullopt;
    const auto [end, ec] = std::from_chars(first, last, value, base);
    // An overflow shows in ec, leftover text in end: "12a" gives 12 but stops at the "a" and is
    // refused.
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

// Both limits must be 0 or more: they are compared as unsigned, where a negative one would become
// huge. Leading zeros are accepted, so "007" is 7.
long long parseInteger(const std::string& option, const std::string& text, long long low, long long high) {
    const auto value = allDigits(text) ? wholeNumber(text) : std::nullopt;
    if (!value || *value < static_cast<unsigned long long>(low) || *value > static_cast<unsigned long long>(high))
        usage(option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not " +
              quoted(text));
    return static_cast<long long>(*value);
}

// Splits at the first "x". A second one, as in "640x480x2", falls into the height and fails the
// digit test there. The range is checked afterwards by parseInteger, so its message can say which
// side is wrong.
platform::PixelSize parseSize(const std::string& option, const std::string& text) {
    const auto x = text.find('x');
    if (x == std::string::npos || !allDigits(text.substr(0, x)) || !allDigits(text.substr(x + 1)))
        usage(option + " takes WIDTHxHEIGHT, e.g. 640x480, not " + quoted(text));
    const int w = static_cast<int>(parseInteger(option + " width", text.substr(0, x), 16, 16384));
    const int h = static_cast<int>(parseInteger(option + " height", text.substr(x + 1), 16, 16384));
    return {w, h};
}

// WxH+X+Y, as X geometries are written; the size within parseSize's range.
platform::PixelRect parseMonitor(const std::string& text) {
    // For "1280x1024+1920+0" these are 4, 9 and 14. Without a first plus the search for a second
    // is left out, as plus + 1 would wrap round to 0.
    const auto x = text.find('x'), plus = text.find('+'),
               second = plus == std::string::npos ? plus : text.find('+', plus + 1);
    // The position tests must stay ahead of the substr calls: with x after plus, the length plus -
    // x - 1 would wrap round. A third plus ends up in the last piece and fails as a non-digit.
    const bool shaped = x != std::string::npos && plus != std::string::npos && second != std::string::npos &&
                        x < plus && allDigits(text.substr(0, x)) && allDigits(text.substr(x + 1, plus - x - 1)) &&
                        allDigits(text.substr(plus + 1, second - plus - 1)) && allDigits(text.substr(second + 1));
    const auto number = [](const std::string& digits) {
        // Six digits at most keep the number within an int, and also the sums in checkMonitors:
        // 999999 + 16384 is far from overflowing. A longer number becomes -1, which the range test
        // below refuses.
        const auto v = digits.size() <= 6 ? wholeNumber(digits) : std::nullopt;
        return v ? static_cast<int>(*v) : -1;
    };
    // The text gives the size first, the rectangle takes the position first, so the pieces change
    // places here.
    const platform::PixelRect r =
        shaped ? platform::PixelRect{number(text.substr(plus + 1, second - plus - 1)), number(text.substr(second + 1)),
                                     number(text.substr(0, x)), number(text.substr(x + 1, plus - x - 1))}
               : platform::PixelRect{};
    if (!shaped || r.x < 0 || r.y < 0 || r.width < 16 || r.height < 16 || r.width > 16384 || r.height > 16384)
        usage(
            "--monitors takes monitors as WIDTHxHEIGHT+X+Y separated by commas, e.g. "
            "1920x1080+0+0,1280x1024+1920+0 (each at least 16x16); " +
            quoted(text) + " is not one");
    return r;
}

// An empty piece is passed on like any other and refused by parseMonitor, so a trailing comma or
// an empty list is an error and the result holds at least one monitor.
std::vector<platform::PixelRect> parseMonitors(const std::string& text) {
    std::vector<platform::PixelRect> monitors;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        monitors.push_back(parseMonitor(text.substr(start, comma == std::string::npos ? comma : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return monitors;
}

// Writes the form that parseMonitor reads, so a message shows the monitor as it can be typed.
std::string monitorName(const platform::PixelRect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
}

// Each monitor inside the recording and none over another.
void checkMonitors(const std::vector<platform::PixelRect>& monitors, platform::PixelSize size) {
    // An empty list passes. Each monitor is compared only with those before it, which covers every
    // pair once.
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const auto& m = monitors[i];
        if (m.x + m.width > size.width || m.y + m.height > size.height)
            usage("--monitors: the monitor " + monitorName(m) + " lies outside the recording's " +
                  std::to_string(size.width) + "x" + std::to_string(size.height) + "; give a larger --size");
        for (std::size_t j = 0; j < i; ++j) {
            const auto& o = monitors[j];
            // The comparisons are strict, so monitors may share an edge: beside 1920x1080+0+0, one
            // at x 1920 passes because 1920 < 0 + 1920 is false.
            if (m.x < o.x + o.width && o.x < m.x + m.width && m.y < o.y + o.height && o.y < m.y + m.height)
                usage("--monitors: the monitor " + monitorName(m) + " overlaps " + monitorName(o) +
                      "; place each monitor beside the others");
        }
    }
}

// The shape is tested before strtod sees the text, as strtod alone would also take "1e3", "inf" or
// trailing letters. ".5" passes, "5." does not, since its fraction is empty. Text of the wrong
// shape leaves seconds at 0, which the range test refuses.
double parseSeconds(const std::string& option, const std::string& text) {
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "0" : text.substr(dot + 1);
    double seconds = 0;
    if ((allDigits(whole) || (dot != std::string::npos && whole.empty())) && allDigits(fraction))
        seconds = std::strtod(text.c_str(), nullptr);  // LC_NUMERIC is "C"
    if (!(seconds > 0 && seconds <= 7 * 24 * 3600))
        usage(option + " takes a number of seconds above 0 and up to a week, not " + quoted(text));
    return seconds;
}

std::time_t parseStartTime(const std::string& option, const std::string& text) {
    // A 0 in the pattern stands for any digit; every other character must match itself. The
    // array's size counts the closing null, hence the - 1 below.
    static constexpr char kPattern[] = "0000-00-00T00:00:00";
    bool shaped = text.size() == sizeof kPattern - 1;
    for (std::size_t i = 0; shaped && i < text.size(); ++i)
        shaped = kPattern[i] == '0' ? isDigit(text[i]) : text[i] == kPattern[i];
    // The shape alone would let month 99 through, so the text must also get past
    // parseLocalDateTime.
    std::time_t t = 0;
    if (!shaped || !runtime::parseLocalDateTime(text, t))
        usage(option + " takes a local time as YYYY-MM-DDTHH:MM:SS, not " + quoted(text));
    return t;
}

// Goes through the text as unsigned char: as signed ones, the bytes of UTF-8 letters would be
// negative and count as below 0x20.
bool hasControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// The options whose names begin with what was typed, for a typed prefix
// that fits more than one.
std::vector<std::string> optionsStartingWith(const std::string& typed) {
    // Dashes and anything from "=" on are cut off: "--s=3" becomes "s", which finds --size,
    // --seed, --start-time and --scene, in the table's order.
    std::string name = typed.substr(typed.find_first_not_of('-'));
    name = name.substr(0, name.find('='));
    std::vector<std::string> found;
    for (const ::option* o = kLongOptions; o->name; ++o)
        if (std::strncmp(o->name, name.c_str(), name.size()) == 0) found.push_back(std::string("--") + o->name);
    return found;
}

// The option's full name with two dashes, however it was typed.
std::string nameOf(int optionId) {
    // Gives an empty string for an id that is not in the table; badOption tells a known option
    // from an unknown one by that.
    for (const ::option* o = kLongOptions; o->name; ++o)
        if (o->val == optionId) return std::string("--") + o->name;
    return {};
}

// An optional value counts too, so this is true for --window.
bool takesValue(int optionId) {
    for (const ::option* o = kLongOptions; o->name; ++o)
        if (o->val == optionId) return o->has_arg != no_argument;
    return false;
}

// An id found in the table means getopt knew the option and only its value was wrong. Otherwise
// the typed text is either a prefix of several options or no option at all.
[[noreturn]] void badOption(const std::string& arg, int optionId) {
    const std::string shown = quoted(arg);
    if (const std::string name = nameOf(optionId); !name.empty()) usage(name + " takes no value, not " + shown);
    const auto candidates = optionsStartingWith(arg);
    if (arg.find_first_not_of('-') != std::string::npos && candidates.size() > 1) {
        // Joins the names as a sentence would: for "--d" it reads "--duration, --desktop or
        // --display".
        std::string list;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            list += (i == 0 ? "" : i + 1 == candidates.size() ? " or " : ", ") + candidates[i];
        usage(shown + " could be " + list);
    }
    usage("unknown option " + shown);
}

// getopt keeps its place in globals.
std::mutex getoptMutex;

}  // namespace

// Built up in place: GCC 12 takes "'" + s + "'" for an overlapping copy
// (a false -Wrestrict at -O3).
std::string quoted(const std::string& text) {
    std::string out = "'";
    out += printable(text);
    out += '\'';
    return out;
}

void usageError(const std::string& what) {
    throw UsageError("sszek: " + what + "; try 'sszek --help' for more information");
}

// The defaults and ranges are written out by hand here. They must change together with the initial
// values in Options and the limits in parseOptions.
std::string usageText() {
    return "usage: sszek [/c] [--window [WxH]] [--scene N] [--seed N] [--desktop FILE.png] [--fps]\n"
           "       sszek --record DIR|FILE.mp4|FILE.webm|FILE.gif [--duration SECONDS] [--size WxH]\n"
           "             [--monitors WxH+X+Y,...]\n"
           "             [--rate N] [--seed N] [--start-time YYYY-MM-DDTHH:MM:SS] [--desktop FILE.png]\n"
           "             [--scene N] [--fps]\n"
           "       sszek --root | --window-id ID   (as an xscreensaver hack; also $XSCREENSAVER_WINDOW)\n"
           "\n"
           "A Japanese screen saver. Without options it covers every screen until the mouse\n"
           "moves over its bare surface or a key is pressed. /c shows the About box.\n"
           "Options take one dash or two; a value follows as the next argument or after '='.\n"
           "\n"
           "  --window [WxH]   play in an ordinary window (default 640x480)\n"
           "  --root           draw on the root window, or into $XSCREENSAVER_WINDOW\n"
           "  --window-id ID   draw into the X window ID (decimal or 0x hex)\n"
           "  --display DPY    the X display to use instead of $DISPLAY\n"
           "  --scene N        play only scene N again and again (1-6, or 99)\n"
           "  --seed N         fixed random numbers (0-65535), for a show that repeats\n"
           "  --desktop FILE   take the desktop picture from a PNG file\n"
           "  --fps, --no-fps  show the frame rate and CPU load in a corner (or not)\n"
           "  --record OUT     no display: play on a virtual clock into PNG frames in the\n"
           "                   folder OUT, or into a video through ffmpeg\n"
           "  --duration S     length of a recording in seconds (default 60)\n"
           "  --size WxH       size of a recording (default 640x480)\n"
           "  --monitors LIST  the monitors of a recording, each WxH+X+Y, separated by\n"
           "                   commas; each plays a show of its own (default: one of --size)\n"
           "  --rate N         frames per second of a video recording (default 20)\n"
           "  --start-time T   local time at which a recording starts\n"
           "  --help, --version\n";
}

// An option given twice keeps its last value. --help and --version only set flags, so a fault
// after them still throws.
Options parseOptions(const std::vector<std::string>& args, const char* hostWindowEnv,
                     const std::function<bool(int)>& sceneExists) {
    Options o;
    // Joined from the arguments as they came, not from the copies that getopt works on.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) o.commandLine += ' ';
        o.commandLine += args[i];
    }

    // getopt may reorder what it is given; it gets copies.
    std::vector<std::string> storage;
    // getopt takes the first entry for the program's name and skips it, so the real arguments
    // start at index 1.
    storage.reserve(args.size() + 1);
    storage.emplace_back("sszek");
    storage.insert(storage.end(), args.begin(), args.end());
    // These point into the strings of storage, so from here on nothing may be added to it: a move
    // would leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    // The closing null that an argv ends with; argc is taken from storage and does not count it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    // One flag per mode instead of setting o.mode at once, so that two modes on one command line
    // can still be noticed after the loop.
    bool record = false, window = false, host = false;
    // The last option seen that needs --record, kept by name for the message, because --record
    // itself may still follow.
    std::string recordOnlyOption;
    // Held until the function returns, as optind, optarg and optopt are read all through the loop.
    // A thrown UsageError releases it as well.
    const std::lock_guard<std::mutex> hold(getoptMutex);
    // 0 starts getopt afresh; no messages of its own.
    optind = 0;
    opterr = 0;
    for (;;) {
        // "-" hands over the other arguments in place, whatever
        // POSIXLY_CORRECT says; ":" tells a missing value from an unknown option.
        const int id = ::getopt_long_only(argc, argv.data(), "-:", kLongOptions, nullptr);
        // Also reached at a bare "--": what follows it is not parsed, though it is still part of
        // commandLine.
        if (id == -1) break;
        // The argument getopt has just passed. For an option whose value stands apart, that is the
        // value, not the option.
        const std::string arg = argv[optind - 1] ? argv[optind - 1] : "";
        if (id == 1) continue;  // not an option ("/s", "/p 1234", ...): runs the saver
        // A value where none belongs is '?' in glibc and ':' in the BSD
        // parser of MinGW; the option's kind tells the two faults apart.
        if (id == '?' || (id == ':' && !takesValue(optopt))) badOption(arg, optopt);
        if (id == ':') usage(nameOf(optopt) + " needs a value");
        const std::string name = nameOf(id);

        // optarg is the same pointer as the last argument only when the value stood apart. So
        // "--record -x" is refused below while "--record=-x" is taken, and a lone "-" passes
        // either way.
        std::string value = optarg ? optarg : "";
        // A negative number is left to the option's own check.
        if (optarg && optarg == argv[optind - 1] && value.size() > 1 && value[0] == '-' && !isDigit(value[1]))
            // The next option, not a value: "--record --duration 2".
            usage(name + " needs a value before the next option " + quoted(value));
        if (hasControlCharacter(value)) usage(name + " takes no control characters, not " + quoted(value));

        switch (id) {
        case kHelp: o.help = true; break;
        case kVersion: o.version = true; break;
        case kWindow:
            // A size after "=" arrives in optarg. Otherwise a next argument that starts with a
            // digit is taken, and optind moves past it so that getopt does not hand it out again.
            // With neither, as in "--window /s", the default size stays.
            window = true;
            if (!optarg && optind < argc && isDigit(argv[optind][0]))
                value = argv[optind++];
            else if (!optarg)
                break;
            // The value may just have come from argv, after the check above had seen only an empty
            // one.
            if (hasControlCharacter(value)) usage(name + " takes no control characters, not " + quoted(value));
            o.windowSize = parseSize(name, value);
            break;
        case kWindowId:
            host = true;
            o.hostWindow = parseHostWindowId(name, value);
            break;
        // Leaves hostWindow at 0, which means the root window unless the host's variable fills it
        // in after the loop.
        case kRoot: host = true; break;
        case kRecord:
            record = true;
            if (value.empty()) usage(name + " needs a folder or a video file name");
            o.recordPath = value;
            break;
        case kDuration:
            o.durationSeconds = parseSeconds(name, value);
            recordOnlyOption = name;
            break;
        case kSize:
            o.recordSize = parseSize(name, value);
            recordOnlyOption = name;
            break;
        case kMonitors:
            // Only the shape is checked here; whether the monitors fit waits for the final --size.
            o.recordMonitors = parseMonitors(value);
            recordOnlyOption = name;
            break;
        case kRate:
            o.rate = static_cast<int>(parseInteger(name, value, 1, 120));
            recordOnlyOption = name;
            break;
        case kSeed: o.seed = static_cast<std::uint16_t>(parseInteger(name, value, 0, 65535)); break;
        case kStartTime:
            o.startTime = parseStartTime(name, value);
            recordOnlyOption = name;
            break;
        case kDesktop:
            if (value.empty()) usage(name + " needs the name of a PNG file");
            o.desktopFile = value;
            break;
        case kScene: {
            // The limits make both casts below lossless: 32767 is the largest std::int16_t. Which
            // numbers are scenes is up to sceneExists.
            const long long n = parseInteger(name, value, 0, 32767);
            if (!sceneExists(static_cast<int>(n)))
                usage(name + " takes a scene number (1 to 6, or 99), not " + quoted(value));
            o.scene = static_cast<std::int16_t>(n);
            break;
        }
        case kDisplay:
            if (value.empty()) usage(name + " needs the name of an X display, e.g. :0");
            o.display = value;
            break;
        case kFps:
            // The recording's frame rate had this name once; a number after
            // it would silently start the saver instead.
            if (optind < argc && allDigits(argv[optind]))
                usage("--fps takes no value (it shows the frame rate); a video's frames per second are --rate " +
                      std::string(argv[optind]));
            o.showFrameRate = true;
            break;
        // Shares its flag with --fps, so the later of the two holds.
        case kNoFps: o.showFrameRate = false; break;
        default: usage("unknown option " + quoted(arg));
        }
    }
    // The host's variable names its window unless the command line names
    // one, or asks for a window of our own or a recording.
    if (o.hostWindow == 0 && hostWindowEnv && *hostWindowEnv && !record && !window) {
        // An empty variable counts as unset. After --root alone hostWindow is still 0, so the
        // variable's window is used then too.
        host = true;
        o.hostWindow = parseHostWindowId("XSCREENSAVER_WINDOW", hostWindowEnv);
    }
    // --root and --window-id set the same flag, so giving both is no conflict.
    if ((record ? 1 : 0) + (window ? 1 : 0) + (host ? 1 : 0) > 1)
        usage("choose one of --record, --window and --root/--window-id");
    if (!recordOnlyOption.empty() && !record) usage(recordOnlyOption + " only applies to --record");
    // By now both values are final. Without --size the recording is 640x480, so a lone
    // 1920x1080+0+0 is refused.
    checkMonitors(o.recordMonitors, o.recordSize);
    // At most one flag is set here, so the order of the tests does not matter; with none the saver
    // covers the screen.
    o.mode = record ? RunMode::Record : window ? RunMode::Window : host ? RunMode::Host : RunMode::FullScreen;
    return o;
}

}  // namespace sszek::shell
