// zek: prints aphorisms from the aphorism library, loaded the way the saver
// loads it: from the one place beside the program where it is installed
// (on Windows, zek.exe's own folder).
#include <getopt.h>
#include <zek.h>

#include "printable.h"

#ifdef _WIN32
#include "windows_io.h"
#else
#include <dlfcn.h>
#include <iconv.h>
#endif

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// Fits an unsigned long of 32 bits, as on Windows. The usage text and the COUNT error message
// spell the same number out, so change all three together.
constexpr unsigned long kMaxCount = 1'000'000'000;

constexpr char kUsageText[] =
    "usage: zek [-n COUNT] [--seed N] [--sjis]\n"
    "Prints COUNT random aphorisms (default 1), one per line, in UTF-8.\n"
    "\n"
    "  -n COUNT       how many to print, 0 to 1000000000\n"
    "  --seed N       start the library's sequence from seed N (0 to 65535)\n"
    "                 instead of the clock; the same seed prints the same lines\n"
    "  --sjis         write the library's Shift-JIS bytes unchanged\n"
    "  -h, --help     show this help\n"
    "  -v, --version  show the version\n";

struct Options {
    enum class Action { Print, Help, Version } action = Action::Print;
    unsigned long count = 1;
    // Empty means the library keeps the clock seed it took on loading; --seed 0 is a real seed and
    // differs from no seed.
    std::optional<std::uint16_t> seed;
    bool sjis = false;
};

// Thrown by parseOptions and caught in main, which adds the pointer to --help and returns 2.
class UsageError {
public:
    explicit UsageError(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

#ifdef _WIN32
using zek::cli::Library;
using zek::cli::ShiftJisToUtf8;
#else
// Owns one dlopen handle. Copying is deleted because two owners would close it twice. Pointers
// from symbol are good only while this object lives.
class Library {
public:
    // RTLD_NOW resolves every function at once, so an unresolved one shows up here as a load error
    // and not in the middle of printing. Loading also runs the library's constructor, which seeds
    // the generator.
    explicit Library(const char* file) : handle_(dlopen(file, RTLD_NOW)) {
        // Copied at once, since a later dl call may overwrite or clear the text dlerror returns.
        if (handle_ == nullptr) error_ = dlerror();
    }
    ~Library() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // Why the library did not load.
    const std::string& error() const { return error_; }
    // Gives nullptr for a name the library lacks. Call it only when loaded() is true: with glibc a
    // null handle is RTLD_DEFAULT and would search the whole process.
    void* symbol(const char* name) const { return dlsym(handle_, name); }

private:
    void* handle_;
    std::string error_;
};

// Owns one iconv descriptor. CP932 is the charset the word tables are compiled in.
class ShiftJisToUtf8 {
public:
    ShiftJisToUtf8() : cd_(iconv_open("UTF-8", "CP932")) {}
    ~ShiftJisToUtf8() {
        if (valid()) iconv_close(cd_);
    }
    ShiftJisToUtf8(const ShiftJisToUtf8&) = delete;
    ShiftJisToUtf8& operator=(const ShiftJisToUtf8&) = delete;

    // iconv_open reports failure as -1, not as a null pointer. The constructor does not throw, so
    // the caller has to ask here before calling convert.
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Empty when the bytes are not Shift-JIS.
    std::optional<std::string> convert(std::string_view in) {
        // Puts the descriptor back in its initial state, so that a conversion does not depend on
        // how the one before it ended.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Each Shift-JIS character, of one byte (a half-width kana) or two,
        // is at most 3 bytes in UTF-8.
        std::string out(in.size() * 3 + 4, '\0');
        // iconv's signature wants a pointer to non-const input, but it only reads the bytes.
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        // Bytes that are invalid or stop in the middle of a character end up here. A full output
        // buffer cannot, given the size above.
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
            return std::nullopt;
        }
        // A 30-byte sentence of 15 characters gets 94 bytes of room and uses 45; the rest is cut
        // off.
        out.resize(out.size() - dstLeft);
        return out;
    }

private:
    iconv_t cd_;
};
#endif

// Accepts digits only, from the first character to the last. For these unsigned types from_chars
// takes no sign or leading space, so "-1", "+5" and " 5" fail, "12x" stops short of the end, and a
// number too large for T sets error.
template <typename T>
std::optional<T> parseNumber(std::string_view text, T max) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

// Reads options from left to right: a repeated one overrides the earlier value, and help or
// version returns at once, leaving later arguments unchecked.
Options parseOptions(int argc, char** argv) {
    // Starting at 256 keeps these codes apart from the characters returned for short options.
    enum { kSeedOption = 256, kSjisOption, kHelpOption, kVersionOption };
    static const option kLongOptions[] = {
        {"seed", required_argument, nullptr, kSeedOption},
        {"sjis", no_argument, nullptr, kSjisOption},
        {"help", no_argument, nullptr, kHelpOption},
        {"version", no_argument, nullptr, kVersionOption},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    // Keeps getopt from printing messages of its own; UsageError carries them instead.
    opterr = 0;
    for (;;) {
        // Taken before the call, which may move optind on, so the errors below can name the
        // argument being read.
        const int current = optind;
        // The plus sign stops the scan at the first argument that is not an option, and the colon
        // makes a missing value come back as ':' instead of '?'.
        const int c = getopt_long(argc, argv, "+:n:hv", kLongOptions, nullptr);
        if (c == -1) break;
        switch (c) {
        case 'n':
            if (auto count = parseNumber<unsigned long>(optarg, kMaxCount)) {
                options.count = *count;
            } else {
                throw UsageError("COUNT must be a whole number from 0 to 1000000000, not '" + sszek::printable(optarg) +
                                 "'");
            }
            break;
        case kSeedOption:
            if (auto seed = parseNumber<unsigned>(optarg, 65535)) {
                options.seed = static_cast<std::uint16_t>(*seed);
            } else {
                throw UsageError("the seed must be a whole number from 0 to 65535, not '" + sszek::printable(optarg) +
                                 "'");
            }
            break;
        case kSjisOption: options.sjis = true; break;
        case 'h':
        case kHelpOption: options.action = Options::Action::Help; return options;
        case 'v':
        case kVersionOption: options.action = Options::Action::Version; return options;
        case ':': throw UsageError("option '" + sszek::printable(argv[current]) + "' needs a value");
        default: throw UsageError("unknown option '" + sszek::printable(argv[current]) + "'");
        }
    }
    if (optind < argc) {
        throw UsageError("unexpected argument '" + sszek::printable(argv[optind]) + "'");
    }
    return options;
}

int fail(const std::string& message, int status = 1) {
    std::fprintf(stderr, "zek: %s\n", message.c_str());
    return status;
}

// Takes the error number by value, so the caller's errno is saved before building the message can
// change it.
int outputFailed(int error) { return fail(std::string("cannot write to standard output: ") + std::strerror(error)); }

// Every write is checked, so a full disk or a closed pipe ends the run at
// once instead of after the last sentence. Raw text is the library's bytes.
#ifdef _WIN32
bool writeLine(std::string_view text, bool raw) { return zek::cli::writeLine(text, raw); }
#else
bool writeLine(std::string_view text, bool /*raw*/) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::putc('\n', stdout) != EOF;
}
#endif

// A library that loads but is not the aphorism library counts as bad input.
constexpr int kWrongLibraryStatus = 2;

// The library's one place: ZEK_LIBRARY_DIR from the program's own directory,
// as built and as installed. The path is absolute, so the loader searches
// nothing: not LD_LIBRARY_PATH, whose empty entries would mean the current
// directory.
#ifdef _WIN32
std::filesystem::path libraryPath(std::error_code& error) {
    return zek::cli::programPath(error).parent_path() / ZEK_LIBRARY_FILE;
}
constexpr char kNoLocationText[] = "cannot find zek.exe's own location (";
constexpr char kNoLocationHint[] = "); start it by its path";
constexpr char kLibraryHint[] = "put " ZEK_LIBRARY_FILE " in the folder of zek.exe";
#else
// When the link cannot be read, error is set and the path returned is meaningless, so the caller
// must test error first.
std::filesystem::path libraryPath(std::error_code& error) {
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return program.parent_path() / ZEK_LIBRARY_DIR / ZEK_LIBRARY_FILE;
}
constexpr char kNoLocationText[] = "cannot find zek's own location (/proc/self/exe: ";
constexpr char kNoLocationHint[] = "); run it where /proc is mounted";
constexpr char kLibraryHint[] = "install " ZEK_LIBRARY_FILE " in " ZEK_LIBRARY_DIR " from zek's directory";
#endif

// Works in a fixed order: find the library, load it, look up ZEK, seed if asked, then print. Each
// failure returns through fail or outputFailed, and the destructors release what was opened.
int run(const Options& options) {
    std::error_code error;
    const std::filesystem::path file = libraryPath(error);
    if (error) {
        return fail(kNoLocationText + error.message() + kNoLocationHint);
    }
    Library library(file.c_str());
    if (!library.loaded()) {
        return fail("cannot load the aphorism library (" + sszek::printable(library.error()) + "); " + kLibraryHint);
    }
    // The lookup knows only the name. The signature comes from zek_proc in zek.h and has to match
    // the library's own.
    const auto zek = reinterpret_cast<zek_proc>(library.symbol("ZEK"));
    if (zek == nullptr) {
        return fail("the loaded " ZEK_LIBRARY_FILE " has no ZEK routine; reinstall the aphorism library",
                    kWrongLibraryStatus);
    }
    // ZEKSEED is looked up only when needed, so a library without it still prints unseeded. The
    // call must come after loading, which seeds from the clock, and before the first sentence.
    if (options.seed) {
        const auto zekseed = reinterpret_cast<zekseed_proc>(library.symbol("ZEKSEED"));
        if (zekseed == nullptr) {
            return fail("the loaded " ZEK_LIBRARY_FILE
                        " has no ZEKSEED routine, so --seed cannot work; reinstall the aphorism library",
                        kWrongLibraryStatus);
        }
        zekseed(*options.seed);
    }

    ShiftJisToUtf8 converter;
    // With --sjis nothing is converted, so a missing converter does not matter then.
    if (!options.sjis && !converter.valid()) {
        return fail(
            "iconv cannot convert from CP932 to UTF-8 here; use --sjis, or install glibc's "
            "gconv modules");
    }
    // ZEK checks no length; this must stay at least ZEK_BUFFER_BYTES (49).
    char buffer[80];
    for (unsigned long i = 0; i < options.count; ++i) {
        // The view points into buffer, so it holds only until the next call of zek. Its length
        // leaves out the zero byte.
        const std::string_view sentence(buffer, static_cast<std::size_t>(zek(buffer)));
        bool written = false;
        if (options.sjis) {
            written = writeLine(sentence, true);
        } else if (auto text = converter.convert(sentence)) {
            written = writeLine(*text, false);
        } else {
            return fail("the library wrote bytes that are not Shift-JIS; look at them with --sjis");
        }
        if (!written) return outputFailed(errno);
    }
    // The last lines may still sit in the stdio buffer; flushing here lets a write error reach the
    // exit status. A count of 0 comes straight here and succeeds.
    if (std::fflush(stdout) != 0) return outputFailed(errno);
    return 0;
}

// The help and the version are the whole point of their run, so output that
// cannot be written is a failure.
int show(const char* text) {
    if (std::fputs(text, stdout) == EOF || std::fflush(stdout) != 0) return outputFailed(errno);
    return 0;
}

}  // namespace

// Returns 0 on success, 1 when a run fails, and 2 for bad usage or a library lacking a needed
// routine.
int main(int argc, char** argv) {
#ifdef _WIN32
    // The same bytes as on Linux: lines end in a bare line feed.
    zek::cli::binaryStdout();
#endif
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "zek: %s; try 'zek --help' for more information\n", error.message().c_str());
        return 2;
    }
    switch (options.action) {
    case Options::Action::Help: return show(kUsageText);
    case Options::Action::Version:
        return show("zek " ZEK_VERSION
                    "\n"
                    "Copyright (c) 2026 the SSZEK developers\n"
                    "MIT License: free to use, copy, change and share; it comes with no warranty.\n");
    case Options::Action::Print: break;
    }
    return run(options);
}
