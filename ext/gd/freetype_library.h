// The FreeType library that TrueType and Type 1 text share, made at its first use and kept for the process.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <limits>

namespace kiv {

// Null when FreeType could not be started.
FT_Library kiv_gd_freetype();

// A double's integer part, with NaN as 0 and what lies beyond the type's range at its ends.
template <class Integer = std::int64_t>
constexpr Integer saturating_trunc(double value) {
    if (std::isnan(value)) return 0;
    constexpr auto lowest = std::numeric_limits<Integer>::min();
    constexpr auto highest = std::numeric_limits<Integer>::max();
    if (value <= static_cast<double>(lowest)) return lowest;
    if (value >= static_cast<double>(highest)) return highest;
    return static_cast<Integer>(value);
}

// Results that scripts get as 32-bit integers.
constexpr std::int32_t narrowed(std::int64_t value) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < lowest ? lowest : value > highest ? highest : value);
}

}  // namespace kiv
