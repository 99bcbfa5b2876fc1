// What a compositor the back end cannot use gets: one line, never a crash.
// A compositor of our own making offers only some of the globals.
#include <gtest/gtest.h>
#include <wayland-server.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/wayland/wayland_platform.h"
#include "support/temp_dir.h"

namespace {

using sszek::platform::DisplayOptions;
using sszek::platform::PlatformError;

// A compositor in a thread of the test that offers `globals` and answers
// nothing else.
class FakeCompositor {
public:
    // The globals and the socket are set up before the thread starts, so a client can connect as
    // soon as the constructor returns. display_ needs no lock, as the test's thread touches it
    // again only after the join.
    explicit FakeCompositor(const std::vector<const wl_interface*>& globals) : display_(wl_display_create()) {
        for (const wl_interface* g : globals)
            wl_global_create(display_, g, g->version, const_cast<wl_interface*>(g), bind);
        // Takes a free name in XDG_RUNTIME_DIR, which has to be set by now. On failure socket_ is
        // empty, and the test stops on that.
        const char* name = wl_display_add_socket_auto(display_);
        socket_ = name ? name : "";
        thread_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!stop_) {
                // Waits at most 50 ms, so stop_ is noticed soon even when no client stirs. Events
                // stay queued until the flush sends them.
                wl_event_loop_dispatch(loop, 50);
                wl_display_flush_clients(display_);
            }
        });
    }
    ~FakeCompositor() {
        stop_ = true;
        thread_.join();
        // The clients go first, since wl_display_destroy does not free them.
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }
    const std::string& socket() const { return socket_; }

private:
    // An object without requests of its own: none come before the refusal.
    static void bind(wl_client* client, void* interface, std::uint32_t version, std::uint32_t id) {
        wl_resource_create(client, static_cast<const wl_interface*>(interface), static_cast<int>(version), id);
    }

    wl_display* display_;
    std::string socket_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class RefusedCompositor : public ::testing::Test {
protected:
    // Server and client both look up socket names here; a directory of its own keeps a running
    // session's compositor out of the test.
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1); }
    void TearDown() override {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("WAYLAND_DISPLAY");
    }
    // The one line openPlatform throws; "" when it throws none.
    static std::string refusal() {
        // An exception of another type is not caught here and fails the test.
        try {
            sszek::platform::wayland::openPlatform(DisplayOptions{});
        } catch (const PlatformError& e) {
            return e.what();
        }
        return "";
    }
    sszek::test::TempDir runtime_;
};

TEST_F(RefusedCompositor, MissingPiecesAreOneLineThatSaysWhat) {
    struct Case {
        std::vector<const wl_interface*> globals;
        const char* says;
    };
    // The second case offers wl_shm and lacks wl_compositor, yet its line has to name wl_shm too.
    const std::vector<Case> cases = {
        {{&wl_compositor_interface}, "wl_shm"},
        {{&wl_shm_interface}, "wl_shm"},
        {{&wl_compositor_interface, &wl_shm_interface}, "no shell sszek can use"},
    };
    for (const Case& c : cases) {
        FakeCompositor compositor(c.globals);
        ASSERT_FALSE(compositor.socket().empty());
        ::setenv("WAYLAND_DISPLAY", compositor.socket().c_str(), 1);
        const std::string line = refusal();
        SCOPED_TRACE(c.says);
        // rfind from position 0 matches at the front alone, so a platform that opened after all,
        // giving an empty line, fails here.
        EXPECT_EQ(line.rfind("sszek: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

TEST_F(RefusedCompositor, NoCompositorAtTheNameIsOneLine) {
    ::setenv("WAYLAND_DISPLAY", "wayland-nobody-here", 1);
    const std::string line = refusal();
    // Just the start is compared; what follows the name is left open.
    EXPECT_EQ(line.rfind("sszek: cannot reach the Wayland compositor 'wayland-nobody-here'", 0), 0u) << line;
}

}  // namespace
