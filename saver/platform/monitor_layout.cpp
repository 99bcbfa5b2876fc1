#include "platform/monitor_layout.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace sszek::platform {
namespace {

std::int64_t areaOf(const PixelRect& r) { return r.empty() ? 0 : std::int64_t{r.width} * r.height; }

PixelRect intersection(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The largest of the four bands of `r` beside `hole` (left, right, above,
// below), each as wide or as tall as `r`; empty when `hole` covers `r`.
PixelRect largestPieceOutside(const PixelRect& r, const PixelRect& hole) {
    const int right = r.x + r.width, bottom = r.y + r.height;
    const int holeRight = hole.x + hole.width, holeBottom = hole.y + hole.height;
    const std::array<PixelRect, 4> pieces{{
        {r.x, r.y, hole.x - r.x, r.height},
        {holeRight, r.y, right - holeRight, r.height},
        {r.x, r.y, r.width, hole.y - r.y},
        {r.x, holeBottom, r.width, bottom - holeBottom},
    }};
    PixelRect best{};
    for (const PixelRect& piece : pieces)
        if (areaOf(piece) > areaOf(best)) best = piece;
    return best;
}

}  // namespace

std::vector<Monitor> layOutMonitors(std::span<const Monitor> reported, const ScreenInfo& surface) {
    const PixelRect whole{0, 0, surface.size.width, surface.size.height};
    std::vector<Monitor> candidates;
    for (Monitor m : reported) {
        m.rect = intersection(m.rect, whole);
        if (!m.rect.empty()) candidates.push_back(m);
    }
    // The larger first, so that of two overlapping monitors it is the smaller
    // that gives way; stable, so of equals the first reported stays whole.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Monitor& a, const Monitor& b) { return areaOf(a.rect) > areaOf(b.rect); });
    std::vector<Monitor> kept;
    for (Monitor m : candidates) {
        // What is left after one monitor lies inside what was left before, so
        // it never meets a monitor that the earlier part did not meet.
        for (const Monitor& other : kept) {
            if (intersection(m.rect, other.rect).empty()) continue;
            m.rect = largestPieceOutside(m.rect, other.rect);
            if (m.rect.empty()) break;
        }
        if (!m.rect.empty()) kept.push_back(m);
    }
    if (kept.empty() && !whole.empty()) kept.push_back(Monitor{whole, surface.twipsPerPixelX, surface.twipsPerPixelY});
    std::sort(kept.begin(), kept.end(), [](const Monitor& a, const Monitor& b) {
        return a.rect.y != b.rect.y ? a.rect.y < b.rect.y : a.rect.x < b.rect.x;
    });
    return kept;
}

std::optional<double> twipsPerPixelFromSize(int pixels, int millimetres) {
    if (pixels <= 0 || millimetres <= 0) return std::nullopt;
    const double dpi = pixels * 25.4 / millimetres;
    if (dpi < 50.0 || dpi > 500.0) return std::nullopt;
    return 1440.0 / dpi;
}

Monitor measuredMonitor(PixelRect rect, int widthMm, int heightMm, double fallbackTwipsX, double fallbackTwipsY) {
    const auto x = twipsPerPixelFromSize(rect.width, widthMm), y = twipsPerPixelFromSize(rect.height, heightMm);
    if (x && y) return Monitor{rect, *x, *y};
    return Monitor{rect, fallbackTwipsX, fallbackTwipsY};
}

std::vector<Monitor> keepTheDisplaysSettingUnlessTheyDiffer(std::vector<Monitor> monitors, double twipsX,
                                                            double twipsY) {
    double finest = 0, coarsest = 0;
    for (const Monitor& m : monitors) {
        const double t = m.twipsPerPixelX;
        if (finest == 0 || t < finest) finest = t;
        if (t > coarsest) coarsest = t;
    }
    if (monitors.size() < 2 || coarsest <= finest * 1.1)
        for (Monitor& m : monitors) m.twipsPerPixelX = twipsX, m.twipsPerPixelY = twipsY;
    return monitors;
}

std::int64_t shownPixels(std::span<const Monitor> monitors) {
    return std::accumulate(monitors.begin(), monitors.end(), std::int64_t{0},
                           [](std::int64_t sum, const Monitor& m) { return sum + areaOf(m.rect); });
}

}  // namespace sszek::platform
