#include "runtime/cairo/cairo_library.h"

#include "printable.h"
#include "runtime/runtime.h"

#include <dlfcn.h>

#include <string>

namespace sszek::runtime {
namespace {

constexpr const char* kCairo = "libcairo.so.2";

// The loaded library. Its handle is never closed, not even at exit: Pango
// draws through it, and fonts it keeps are finished by Pango's code.
class CairoLibrary {
public:
    CairoLibrary() : handle_(dlopen(kCairo, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) {
            const char* why = dlerror();
            throw RuntimeFailure(std::string("sszek: cannot load the drawing library ") + kCairo + " (" +
                                 (why ? printable(why) : "unknown error") + "); install the Debian package libcairo2");
        }
#define SSZEK_CAIRO_FIND(name) find(calls_.name, #name);
        SSZEK_CAIRO_CALLS(SSZEK_CAIRO_FIND)
#undef SSZEK_CAIRO_FIND
    }
    CairoLibrary(const CairoLibrary&) = delete;
    CairoLibrary& operator=(const CairoLibrary&) = delete;

    const CairoCalls& calls() const { return calls_; }

private:
    template <typename Fn>
    void find(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(dlsym(handle_, name));
        if (!fn)
            throw RuntimeFailure(std::string("sszek: the drawing library ") + kCairo + " has no " + name +
                                 "; install Cairo 1.16 or later (the Debian package libcairo2)");
    }

    void* handle_;
    CairoCalls calls_;
};

}  // namespace

const CairoCalls& cairo() {
    // Made once, thread-safely, at the first picture; a failed load is tried
    // again at the next call.
    static const CairoLibrary library;
    return library.calls();
}

}  // namespace sszek::runtime
