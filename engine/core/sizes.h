// Size arithmetic that cannot overflow.
#pragma once

#include "engine/core/types.h"

namespace kiv {

// No string or block is larger, so every length fits a script's integer.
inline constexpr size_t max_size = long_max;

[[noreturn]] void report_size_overflow();

// count * each + extra. A result above max_size is a fatal error.
inline size_t checked_size(size_t count, size_t each, size_t extra = 0) {
    size_t total = 0;
    if (__builtin_mul_overflow(count, each, &total) || __builtin_add_overflow(total, extra, &total) ||
        total > max_size) [[unlikely]] {
        report_size_overflow();
    }
    return total;
}

inline size_t checked_sum(size_t a, size_t b) {
    return checked_size(a, 1, b);
}

}  // namespace kiv
