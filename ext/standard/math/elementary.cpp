// The elementary functions, as the C library computes them.
#include "ext/standard/math/elementary.h"

#include <cmath>
#include <numbers>

#include "engine/module/constants.h"
#include "engine/module/parse_args.h"
#include "engine/value/number_text.h"
#include "ext/standard/math/functions.h"

namespace kiv {
namespace {

// Gives scripts the C library's functions on doubles, and registers the constants that go with
// them. Most functions here are one line that passes a function pointer to apply, apply_to_two or
// classify, which read the arguments, call it and return the result. fn_pow does more, because it
// can return an integer as well as a double.
constexpr double half_turn = 180.0;

// The parameter's type picks the double version among the overloads of names such as std::sin.
// When the count of arguments is wrong, the function is not called.
void apply(Call& call, double (*function)(double)) {
    if (call.expect_args(1)) call.returns(function(call.real(0)));
}

void apply_to_two(Call& call, double (*function)(double, double)) {
    if (!call.expect_args(2)) return;
    // Read into a variable first, because C++ does not fix the order in which the arguments of one
    // call are evaluated.
    const double first = call.real(0);
    call.returns(function(first, call.real(1)));
}

void classify(Call& call, bool (*test)(double)) {
    double number = 0;
    if (vorn_parse_args(call, "d", number) == Status::ok) call.returns(test(number));
}

// Changes the value itself, so whatever depends on its earlier type must be worked out before.
double convert_to_double(Value& value) {
    vorn_value_to_double(value);
    return value.as_double();
}

}  // namespace

void fn_sin(Call& call) {
    apply(call, std::sin);
}

void fn_cos(Call& call) {
    apply(call, std::cos);
}

void fn_tan(Call& call) {
    apply(call, std::tan);
}

void fn_asin(Call& call) {
    apply(call, std::asin);
}

void fn_acos(Call& call) {
    apply(call, std::acos);
}

void fn_atan(Call& call) {
    apply(call, std::atan);
}

void fn_sinh(Call& call) {
    apply(call, std::sinh);
}

void fn_cosh(Call& call) {
    apply(call, std::cosh);
}

void fn_tanh(Call& call) {
    apply(call, std::tanh);
}

void fn_exp(Call& call) {
    apply(call, std::exp);
}

void fn_log(Call& call) {
    apply(call, std::log);
}

void fn_log10(Call& call) {
    apply(call, std::log10);
}

void fn_sqrt(Call& call) {
    apply(call, std::sqrt);
}

void fn_deg2rad(Call& call) {
    // Divides first, so 180 degrees become 1 and then exactly the constant pi.
    apply(call, [](double degrees) { return degrees / half_turn * std::numbers::pi; });
}

void fn_rad2deg(Call& call) {
    apply(call, [](double radians) { return radians / std::numbers::pi * half_turn; });
}

void fn_atan2(Call& call) {
    apply_to_two(call, std::atan2);
}

void fn_hypot(Call& call) {
    apply_to_two(call, std::hypot);
}

void fn_pi(Call& call) {
    call.returns(std::numbers::pi);
}

void fn_fmod(Call& call) {
    double dividend = 0;
    double divisor = 0;
    // The result takes the sign of the dividend, so -7 and 3 give -1; a divisor of 0 gives NaN.
    if (vorn_parse_args(call, "dd", dividend, divisor) == Status::ok)
        call.returns(std::fmod(dividend, divisor));
}

void fn_pow(Call& call) {
    ValueRef base;
    ValueRef exponent;
    if (vorn_parse_args(call, "z/z/", base, exponent) != Status::ok) return;
    vorn_value_to_number(*base);
    vorn_value_to_number(*exponent);
    // Has to be settled here, since the next line turns both values into doubles and their types
    // are lost.
    const bool wants_integer = base->is_long() && exponent->is_long() && exponent->as_long() >= 0;
    const double power = std::pow(convert_to_double(*base), convert_to_double(*exponent));
    // 2 to the power 10 returns the integer 1024. 2 to the power -1 returns 0.5, and 2 to the
    // power 64 stays a double because it is beyond the integer range.
    call.returns(wants_integer && power >= long_min && power <= long_max ? Value(double_to_long(power))
                                                                         : power);
}

void fn_is_finite(Call& call) {
    classify(call, [](double number) { return std::isfinite(number); });
}

void fn_is_infinite(Call& call) {
    classify(call, [](double number) { return std::isinf(number); });
}

void fn_is_nan(Call& call) {
    classify(call, [](double number) { return std::isnan(number); });
}

void kiv_register_math_constants() {
    using namespace std::numbers;
    // Values that std::numbers lacks are derived from those it has: M_SQRT1_2 is half the root of
    // 2, which equals 1 divided by that root, about 0.7071.
    constexpr std::pair<const char*, double> constants[] = {
        {"M_E", e},
        {"M_LOG2E", log2e},
        {"M_LOG10E", log10e},
        {"M_LN2", ln2},
        {"M_LN10", ln10},
        {"M_PI", pi},
        {"M_PI_2", pi / 2},
        {"M_PI_4", pi / 4},
        {"M_1_PI", inv_pi},
        {"M_2_PI", 2 * inv_pi},
        {"M_2_SQRTPI", 2 * inv_sqrtpi},
        {"M_SQRT2", sqrt2},
        {"M_SQRT1_2", sqrt2 / 2},
    };
    for (const auto& [name, value] : constants) vorn_register_double_constant(name, value);
}

}  // namespace kiv
