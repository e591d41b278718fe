// Absolute values, rounding, and numbers formatted for people.
#include <cmath>

#include "engine/module/call.h"
#include "engine/value/number_text.h"
#include "engine/value/operators.h"
#include "ext/standard/math/functions.h"

namespace kiv {
namespace {

// Converts the first argument in place. For an array or object the function's result is false.
const Value* number_argument(Call& call) {
    if (!call[0].is_long() && !call[0].is_double()) vorn_value_to_number(call.writable(0));
    if (!call[0].has_table()) return &call[0];
    call.returns(false);
    return nullptr;
}

void round_to_whole(Call& call, double (*function)(double)) {
    if (!call.expect_args(1)) return;
    if (const Value* number = number_argument(call)) call.returns(function(number->to_double()));
}

// Halves go away from zero, as the product comes out in binary: 1.955 is not corrected to a tie first.
double round_to_places(double number, Long places) {
    const double factor = std::pow(10.0, places);
    const double scaled = number * factor;
    if (!std::isfinite(scaled)) return number;
    if (factor == 0) return 0;
    return (scaled >= 0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5)) / factor;
}

constexpr char no_separator = '\0';

// A negative number keeps its sign even if it rounds to zero.
String kiv_number_format(double number, size_t decimals, char point, char separator) {
    constexpr size_t group = 3;
    if (!std::isfinite(number)) return std::isnan(number) ? "nan" : "inf";
    const String digits = double_to_fixed_text(std::fabs(number), decimals);
    const size_t whole = digits.size() - (decimals != 0 ? decimals + 1 : 0);

    String text;
    text.reserve(digits.size() + whole / group + 1);
    if (number < 0) text += '-';
    for (size_t i = 0; i < whole; ++i) {
        if (i != 0 && (whole - i) % group == 0 && separator != no_separator) text += separator;
        text += digits[i];
    }
    if (decimals != 0) (text += point) += digits.view().substr(whole + 1);
    return text;
}

}  // namespace

void fn_abs(Call& call) {
    if (!call.expect_args(1)) return;
    const Value* number = number_argument(call);
    if (number == nullptr) return;
    call.returns(number->is_long() ? long_or_double(std::abs(std::int64_t{number->as_long()}))
                                   : std::fabs(number->as_double()));
}

void fn_ceil(Call& call) {
    round_to_whole(call, std::ceil);
}

void fn_floor(Call& call) {
    round_to_whole(call, std::floor);
}

void fn_round(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const Long places = call.integer_or(1, 0);
    const Value* number = number_argument(call);
    if (number == nullptr) return;
    const bool is_exact = number->is_long() && places >= 0;
    call.returns(is_exact ? number->to_double() : round_to_places(number->to_double(), places));
}

void fn_number_format(Call& call) {
    if (call.count() == 3) return call.wrong_arg_count();
    if (!call.expect_args(1, 4)) return;
    const double number = call.real(0);
    const Long decimals = std::max(call.integer_or(1, 0), 0);
    const String point = call.string_or(2, ".");
    const String separator = call.string_or(3, ",");
    call.returns(kiv_number_format(number, decimals, point.size() == 1 ? point[0] : '.',
                                   separator.size() <= 1 ? separator[0] : ','));
}

}  // namespace kiv
