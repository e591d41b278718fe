// The decimal digits of a double, as sprintf prints them.
//
// They come from plain arithmetic on doubles and halves round up, so they are not always those of the C
// library: 0.125 to two places is 0.13. Scripts rely on that.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/types.h"

namespace kiv {

inline constexpr int most_float_precision = 40;

// The magnitude is 0.digits times ten to the power of `point`.
struct FloatDigits {
    static constexpr size_t longest_whole_part = 309;

    std::string_view digits() const { return {buffer.data(), length}; }

    std::array<char, longest_whole_part + most_float_precision + 1> buffer;
    size_t length = 0;
    int point = 0;
};

enum class Counting { decimals, significant_digits };

// For a finite number, whose sign is ignored, and a count up to most_float_precision.
FloatDigits kiv_float_digits(double number, int count, Counting counting);

}  // namespace kiv
