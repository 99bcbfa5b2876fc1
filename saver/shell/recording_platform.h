// The surface of a recording: a frame buffer in memory, and no input but the
// request to end that SIGINT, SIGTERM or SIGHUP make, as on a live show. The
// recording then stops at that moment: the frame being written is finished,
// the video closed and complete up to there, and the program says so and
// ends with 128 + the signal's number, so that a script tells a cut
// recording from a whole one. A second signal ends the program at once, for
// a recording that cannot finish.
#pragma once

#include "platform/platform.h"

namespace sszek::shell {

class RecordingPlatform final : public platform::Platform {
public:
    explicit RecordingPlatform(platform::ScreenInfo screen);
    ~RecordingPlatform() override;
    RecordingPlatform(const RecordingPlatform&) = delete;
    RecordingPlatform& operator=(const RecordingPlatform&) = delete;

    platform::ScreenInfo screen() const override { return surface_.screen(); }
    std::vector<platform::Monitor> monitors() const override { return surface_.monitors(); }
    void setMonitors(std::vector<platform::Monitor> monitors) { surface_.setMonitors(std::move(monitors)); }
    std::optional<platform::Image> readDesktop() override { return std::nullopt; }
    void setBackground(std::uint32_t rgb) override { surface_.setBackground(rgb); }
    void show() override { surface_.show(); }
    platform::FrameBuffer frameBuffer() override { return surface_.frameBuffer(); }
    void present(std::span<const platform::PixelRect> damage) override { surface_.present(damage); }
    std::optional<platform::InputEvent> waitInput(std::optional<std::chrono::milliseconds> timeout) override;
    void setPointerVisible(bool visible) override { surface_.setPointerVisible(visible); }
    bool claimSingleInstance() override { return surface_.claimSingleInstance(); }
    void setIcon(const platform::Image& icon, std::optional<std::uint32_t> transparent) override {
        surface_.setIcon(icon, transparent);
    }

    // Whether a signal asked the recording to stop.
    static bool stopRequested();
    // The signal that stopped the recording once it was reported; 0 for a
    // recording played to its end.
    int cutBySignal() const { return cutBy_; }

private:
    platform::HeadlessPlatform surface_;
    int cutBy_ = 0;
};

}  // namespace sszek::shell
