// The module's arithmetic on what scripts give it: doubles that become integers, sums that cannot overflow,
// results narrowed to script integers, and angles in degrees.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace kiv {

inline constexpr double radians_per_degree = std::numbers::pi / 180;

// A double's integer part, with NaN as 0 and what lies beyond the type's range at its ends: a cast would be
// undefined.
template <class Integer = std::int64_t>
constexpr Integer saturating_trunc(double value) {
    if (std::isnan(value)) return 0;
    constexpr auto lowest = std::numeric_limits<Integer>::min();
    constexpr auto highest = std::numeric_limits<Integer>::max();
    if (value <= static_cast<double>(lowest)) return lowest;
    if (value >= static_cast<double>(highest)) return highest;
    return static_cast<Integer>(value);
}

inline std::int64_t saturating_sum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Results that scripts get as 32-bit integers.
constexpr std::int32_t narrowed(std::int64_t value) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < lowest ? lowest : value > highest ? highest : value);
}

}  // namespace kiv
