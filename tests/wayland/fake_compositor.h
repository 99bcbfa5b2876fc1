// A compositor of our own for the tests of the desktop's copy: wl_shm, one
// output and a screencopy global that answers a capture as told, including
// the ways a real one may fail (never a word, failed, a buffer format that
// cannot be read). It runs on a thread of its own, over a socket pair.
//
//   FakeCompositor compositor(FakeCapture{...});
//   wl_display* d = wl_display_connect_to_fd(compositor.takeClientFd());
#pragma once

#include <wayland-server-core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace sszek::test {

// How the compositor answers each capture. The formats are wl_shm.format's.
struct FakeCapture {
    std::uint32_t version = 3;  // of the screencopy global
    bool answers = true;        // false: never a word about the frame
    bool failsAtOnce = false;
    bool offersDmabuf = false;  // a linux_dmabuf offer before the wl_shm one
    std::uint32_t format = 1;   // XRGB8888
    int width = 32;
    int height = 24;
    int stride = 32 * 4;
    bool failsTheCopy = false;
    bool yInvert = false;
    // What it copies, 0x00RRGGBB, rows top down; and how one colour is laid
    // out as a little-endian word in `format`.
    std::vector<std::uint32_t> picture;
    std::function<std::uint32_t(std::uint32_t rgb)> encode;
};

class FakeCompositor {
public:
    explicit FakeCompositor(FakeCapture capture);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // The client's end of the connection, once; wl_display_connect_to_fd takes it.
    int takeClientFd();
    // How many copy requests came.
    int copies() const { return copies_.load(); }

private:
    struct Resources;
    static void bindOutput(wl_client* client, void* data, std::uint32_t version, std::uint32_t id);
    static void bindManager(wl_client* client, void* data, std::uint32_t version, std::uint32_t id);
    static void capture(wl_client* client, wl_resource* manager, std::uint32_t id, std::int32_t, wl_resource*);
    static void copy(wl_client* client, wl_resource* frame, wl_resource* buffer);

    FakeCapture capture_;
    wl_display* display_ = nullptr;
    int clientFd_ = -1;
    int wake_ = -1;  // an eventfd that ends the thread's loop
    wl_event_source* wakeSource_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> copies_{0};
    std::thread thread_;
};

}  // namespace sszek::test
