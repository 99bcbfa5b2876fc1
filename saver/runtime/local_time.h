// The calendar calls whose names and argument order differ per system.
#pragma once

#include <ctime>

namespace sszek::runtime {

// `t` through the local time zone.
void localTime(std::time_t t, std::tm& out);

// `in` read as UTC, its fields normalised (31 April is 1 May) and its
// weekday set, into `out`.
void normalisedAsUtc(std::tm in, std::tm& out);

}  // namespace sszek::runtime
