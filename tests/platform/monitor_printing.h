// Monitors as a failed expectation prints them: 1280x1024+1920+0 (15/15 twips).
#pragma once

#include <ostream>

#include "platform/platform.h"

namespace sszek::platform {

inline std::ostream& operator<<(std::ostream& out, const Monitor& m) {
    return out << m.rect.width << "x" << m.rect.height << "+" << m.rect.x << "+" << m.rect.y << " (" << m.twipsPerPixelX
               << "/" << m.twipsPerPixelY << " twips)";
}

}  // namespace sszek::platform
