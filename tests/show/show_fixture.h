// A saver form on a headless screen with the virtual clock, loaded and shown
// as the program does, for driving the last three scenes and the long show.
#pragma once

#include "support/headless_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace sszek::test {

// Shown, with the aphorisms of library seed 7.
struct ShowFixture : UtcZone, HeadlessForm {
    explicit ShowFixture(platform::PixelSize size = {640, 480}, double twipsPerPixel = 15.0, std::uint64_t seed = 1,
                         std::optional<platform::Image> desktop = std::nullopt)
        : HeadlessForm(size, seed, 7, twipsPerPixel, std::move(desktop)) {
        show();
    }
};

}  // namespace sszek::test
