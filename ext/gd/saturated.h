// Doubles that become palette components or colour indexes.
#pragma once

#include <cmath>
#include <limits>

namespace kiv {

// The integer part, with NaN as 0 and whatever lies beyond the int range at its end: a cast would be
// undefined.
inline int saturated_int(double number) {
    if (std::isnan(number)) return 0;
    if (number <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (number >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(number);
}

}  // namespace kiv
