/*
 * Keeps a whole display in memory: drawing goes into a vector of 32-bit pixels, and presenting
 * only records the damage and counts the call. Input comes from a queue that show() and resize()
 * add to and waitInput() empties from the front.
 */
#include "platform/platform.h"

#include "platform/end_signals.h"

namespace sszek::platform {

HeadlessPlatform::HeadlessPlatform(ScreenInfo screen, std::optional<Image> desktop)
    : screen_(screen), desktop_(std::move(desktop)) {
    frame_.assign(static_cast<std::size_t>(screen_.size.width) * screen_.size.height, 0);
}

void HeadlessPlatform::show() {
    shown_ = true;
    if (moveOnShow_) pending_.push_back(*moveOnShow_);
}

FrameBuffer HeadlessPlatform::frameBuffer() {
    return FrameBuffer{reinterpret_cast<std::uint8_t*>(frame_.data()), screen_.size.width, screen_.size.height,
                       screen_.size.width * 4};
}

void HeadlessPlatform::present(std::span<const PixelRect> damage) {
    lastDamage_.assign(damage.begin(), damage.end());
    ++presentCount_;
}

// Never sleeps: the timeout is ignored and an empty queue gives nullopt at once. An end signal
// goes ahead of queued input and is cleared first, so it is reported as one Close.
std::optional<InputEvent> HeadlessPlatform::waitInput(std::optional<std::chrono::milliseconds>) {
    if (endSignalCaught()) {
        clearEndSignal();
        return InputEvent{InputKind::Close, 0, 0};
    }
    if (pending_.empty()) return std::nullopt;
    InputEvent event = pending_.front();
    pending_.erase(pending_.begin());
    return event;
}

void HeadlessPlatform::resize(PixelSize size) {
    screen_.size = size;
    // May reallocate, so a FrameBuffer taken before a resize must not be used after it.
    frame_.assign(static_cast<std::size_t>(size.width) * size.height, 0);
    pending_.push_back(InputEvent{InputKind::Resized, size.width, size.height});
}

std::uint32_t HeadlessPlatform::pixel(int x, int y) const {
    return frame_[static_cast<std::size_t>(y) * screen_.size.width + x] & 0xFFFFFFu;
}

Image HeadlessPlatform::snapshot() const {
    Image image{screen_.size.width, screen_.size.height, frame_};
    for (auto& p : image.pixels) p &= 0xFFFFFFu;
    return image;
}

}  // namespace sszek::platform
