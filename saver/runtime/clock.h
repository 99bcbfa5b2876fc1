// The event loop's clock: real time, or virtual time that jumps straight to
// the next due timer (tests and recordings).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace sszek::runtime {

using Millis = std::int64_t;

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the loop started.
    virtual Millis now() const = 0;
    // The wall-clock time the program reads for dates, in whole seconds.
    virtual std::time_t wallTime() const = 0;
    virtual bool isVirtual() const = 0;
    // Virtual clocks move only when told.
    virtual void advanceTo(Millis) {}
};

class RealClock final : public Clock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    Millis now() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    }
    std::time_t wallTime() const override { return std::time(nullptr); }
    bool isVirtual() const override { return false; }

private:
    std::chrono::steady_clock::time_point start_;
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::time_t startWallTime = 0) : startWall_(startWallTime) {}
    Millis now() const override { return now_; }
    std::time_t wallTime() const override { return startWall_ + static_cast<std::time_t>(now_ / 1000); }
    bool isVirtual() const override { return true; }
    void advanceTo(Millis t) override {
        if (t > now_) now_ = t;
    }

private:
    std::time_t startWall_;
    Millis now_ = 0;
};

}  // namespace sszek::runtime
