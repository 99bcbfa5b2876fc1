// The program's one uniform generator: single precision in [0, 1).
#pragma once

#include <cstdint>

namespace sszek::runtime {

class RandomGenerator {
public:
    explicit RandomGenerator(std::uint64_t seed = 0) { seed_with(seed); }

    void seed_with(std::uint64_t seed) { state_ = seed ^ 0x9E3779B97F4A7C15ull; }

    // 24 random bits scaled into [0, 1): every value is exact in a float and
    // 1.0 can never come out, whatever the rounding.
    float next() {
        state_ += 0x9E3779B97F4A7C15ull;  // splitmix64: small, fast, well mixed
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
    }

private:
    std::uint64_t state_ = 0;
};

}  // namespace sszek::runtime
