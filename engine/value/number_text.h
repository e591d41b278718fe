// Reading and printing numbers, in 32 bits and whatever the script's locale.
#pragma once

#include <string_view>

#include "engine/value/string.h"

namespace kiv {

template <class Number>
struct Reading {
    Number value = 0;
    size_t length = 0;  // the bytes used, leading white space included; 0 when there is no number
    bool overflowed = false;
};

// Like strtol with a 32-bit long: white space, a sign, "0x" in base 16, base 0 to choose by the prefix.
// A number out of range is clamped. A base outside 2 to 36 reads nothing.
Reading<Long> read_long(std::string_view text, int base = 10);

// Like strtoul with 32 bits: clamps to 4294967295, and a minus sign negates modulo 2^32.
Reading<std::uint32_t> read_unsigned(std::string_view text, int base = 10);

// Like strtod for decimal forms only. Out of range means infinite, or zero from digits that are not.
Reading<double> read_double(std::string_view text);

// A decimal integer whose last byte may be K or M. Saturates.
Long vorn_parse_size(std::string_view text);

// Truncates to 64 bits and keeps the low 32; what does not fit 64 bits gives 0. Never cast instead.
inline Long double_to_long(double number) {
    return number > -0x1p63 && number < 0x1p63 ? static_cast<Long>(static_cast<std::int64_t>(number)) : 0;
}

String long_to_text(Long number);
void append_decimal(String& text, std::int64_t number);

// Like "%.*G", with INF, -INF and NAN for the numbers that are not finite.
String double_to_text(double number, Long precision);

// The same with the `precision` setting.
String double_to_text(double number);

// Like "%.*f", for a finite number.
String double_to_fixed_text(double number, size_t decimals);

}  // namespace kiv
