#include "ext/standard/formatting/float_digits.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kiv {
namespace {

void push_digit(FloatDigits& number, int digit) {
    number.buffer[number.length++] = static_cast<char>('0' + digit);
}

void write_whole_part(FloatDigits& number, double whole) {
    // Below this, dividing doubles gives the true digits, which integers give faster.
    constexpr double exact_limit = 1e14;
    // Makes up for a remainder that the division left just short of its tenth.
    constexpr double nudge = 0.03;

    char* start = number.buffer.data();
    if (whole < exact_limit) {
        number.length =
            std::to_chars(start, start + number.buffer.size(), static_cast<std::int64_t>(whole)).ptr - start;
        return;
    }
    while (whole != 0) push_digit(number, static_cast<int>((std::modf(whole / 10, &whole) + nudge) * 10));
    std::reverse(start, start + number.length);
}

// False when the carry runs out of the first digit, which leaves all of them zeros.
bool increment(FloatDigits& number) {
    for (size_t position = number.length; position-- > 0;) {
        if (++number.buffer[position] <= '9') return true;
        number.buffer[position] = '0';
    }
    return false;
}

// As std::modf for a finite number, without the library call: below 2^53 the integer conversion
// truncates exactly and the subtraction is exact; from there on every double is whole.
double split_whole(double number, double& whole) {
    constexpr double all_whole = 9007199254740992.0;
    if (number >= all_whole) {
        whole = number;
        return 0;
    }
    whole = static_cast<double>(static_cast<std::int64_t>(number));
    return number - whole;
}

}  // namespace

FloatDigits kiv_float_digits(double magnitude, int count, Counting counting) {
    // Decimals past this digit are left off, unless the whole part alone is longer still.
    constexpr int usual_most_digits = 79;
    constexpr double almost_one = 0.9999999;

    FloatDigits number;
    double whole = 0;
    double fraction = split_whole(std::fabs(magnitude), whole);
    if (whole != 0) {
        write_whole_part(number, whole);
        number.point = static_cast<int>(number.length);
    } else {
        for (; fraction > 0 && fraction * 10 < almost_one; --number.point) fraction *= 10;
    }

    int wanted = counting == Counting::decimals ? count + number.point : count;
    if (wanted < 0) return number;
    if (number.point <= usual_most_digits) wanted = std::min(wanted, usual_most_digits);
    while (number.length <= static_cast<size_t>(wanted)) {
        const int digit = static_cast<int>(fraction *= 10);
        push_digit(number, digit);
        fraction -= digit;
    }

    number.length = wanted;
    if (number.buffer[wanted] >= '5' && !increment(number)) {
        if (counting == Counting::decimals) push_digit(number, 0);
        number.buffer[0] = '1';
        ++number.point;
    }
    return number;
}

}  // namespace kiv
