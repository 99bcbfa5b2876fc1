// From the monitors a window system reports to the monitors a show plays on:
// inside the surface, none empty, none overlapping another, in reading order,
// at least one. Pure, so that every back end follows the same rules.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace sszek::platform {

// The monitors of `reported` (in the surface's pixels) as a show sees them:
// clipped to the surface and empty ones dropped; where monitors overlap
// (mirrored outputs, one inside another) the larger keeps the shared pixels
// (of two the same size, the one reported first) and the other keeps only
// the largest rectangle left outside it, or nothing; sorted by top, then
// left. With nothing left, the whole surface with its own twips per pixel.
std::vector<Monitor> layOutMonitors(std::span<const Monitor> reported, const ScreenInfo& surface);

// How many twips one pixel is along a side of `pixels` pixels that measures
// `millimetres`; nullopt unless that makes a believable resolution, 50 to 500
// dots per inch (a server that does not know says 0 mm, or makes a size up).
std::optional<double> twipsPerPixelFromSize(int pixels, int millimetres);

// A monitor at `rect` whose picture measures `widthMm` x `heightMm`: its
// twips per pixel from that size where both sides are believable, else the
// given ones (the display's own setting).
Monitor measuredMonitor(PixelRect rect, int widthMm, int heightMm, double fallbackTwipsX, double fallbackTwipsY);

// Monitors whose resolutions do not really differ (within a tenth, or only
// one monitor) all take the display's own setting (Xft.dpi, a desktop's
// scaling), as a single screen does; only where they differ does each keep
// the resolution of its own size.
std::vector<Monitor> keepTheDisplaysSettingUnlessTheyDiffer(std::vector<Monitor> monitors, double twipsX,
                                                            double twipsY);

// How many pixels the monitors of a laid-out list show (none overlaps another).
std::int64_t shownPixels(std::span<const Monitor> monitors);

}  // namespace sszek::platform
