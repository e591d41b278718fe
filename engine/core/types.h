// The scalar types that every layer shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace kiv {

using std::size_t;

// A script's integer: 32 bits on every machine.
using Long = std::int32_t;

inline constexpr Long long_min = std::numeric_limits<Long>::min();
inline constexpr Long long_max = std::numeric_limits<Long>::max();

constexpr bool fits_long(std::int64_t number) {
    return number >= long_min && number <= long_max;
}

constexpr Long clamp_to_long(std::int64_t number) {
    return number < long_min ? long_min : number > long_max ? long_max : static_cast<Long>(number);
}

enum class Status { ok, failed };

}  // namespace kiv
