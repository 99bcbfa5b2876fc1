#include "runtime/cairo/pango_library.h"

#include "platform/address_space.h"
#include "printable.h"
#include "runtime/cairo/cairo_library.h"
#include "runtime/runtime.h"

#include <dlfcn.h>

#include <string>

namespace sszek::runtime {
namespace {

// Pango's cairo part; it brings Pango itself, GObject and GLib along.
constexpr const char* kPangoCairo = "libpangocairo-1.0.so.0";
// What loading it and starting fontconfig take of the address space: the
// libraries' mappings, fontconfig's configuration and caches, its thread
// (8.4 MB on Debian 12).
constexpr std::size_t kStartBytes = std::size_t{12} << 20;

// The loaded library. Its handle is never closed, not even at exit: Cairo
// keeps fonts whose clean-up is Pango's code, and GLib cannot be unloaded.
class PangoLibrary {
public:
    PangoLibrary() : handle_(open()) {
        if (!handle_) {
            const char* why = dlerror();
            throw RuntimeFailure(std::string("sszek: cannot load the text library ") + kPangoCairo + " (" +
                                 (why ? printable(why) : "unknown error") +
                                 "); install the Debian package libpangocairo-1.0-0");
        }
#define SSZEK_PANGO_FIND(name) find(calls_.name, #name);
        SSZEK_PANGO_CALLS(SSZEK_PANGO_FIND)
#undef SSZEK_PANGO_FIND
    }
    PangoLibrary(const PangoLibrary&) = delete;
    PangoLibrary& operator=(const PangoLibrary&) = delete;

    const PangoCalls& calls() const { return calls_; }

private:
    static void* open() {
        // Pango draws through Cairo: a Cairo that cannot be loaded is named
        // as itself, not as Pango's trouble.
        cairo();
        // Fontconfig starts on a thread as soon as there is a font map, and
        // neither it nor GLib survives running short on the way.
        platform::ensureRoomFor(kStartBytes, std::string("to load the text library ") + kPangoCairo);
        return dlopen(kPangoCairo, RTLD_NOW | RTLD_LOCAL);
    }

    template <typename Fn>
    void find(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(dlsym(handle_, name));
        if (!fn)
            throw RuntimeFailure(std::string("sszek: the text library ") + kPangoCairo + " has no " + name +
                                 "; install Pango 1.50 or later (the Debian package libpangocairo-1.0-0)");
    }

    void* handle_;
    PangoCalls calls_;
};

}  // namespace

const PangoCalls& pango() {
    // Made once, thread-safely, at the first text; a failed load is tried
    // again at the next call.
    static const PangoLibrary library;
    return library.calls();
}

}  // namespace sszek::runtime
