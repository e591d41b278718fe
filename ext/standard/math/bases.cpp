// Numbers in the bases 2 to 36.
#include <charconv>
#include <cmath>

#include "engine/module/call.h"
#include "engine/value/number_text.h"
#include "ext/standard/math/functions.h"

namespace kiv {
namespace {

// Converts between numbers and their digits in a given base. Reading goes through
// kiv_base_to_value, which yields an integer or a double; writing goes through kiv_long_to_base
// for integers and kiv_value_to_base for either kind. The functions with a fixed base use one
// direction each, while fn_base_convert chains both and is the only one that must check its bases.
// This alphabet supplies the digits for doubles and also sets the highest base.
constexpr std::string_view digit_alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
// Enough for kiv_long_to_base, whose longest result is 32 binary digits.
constexpr size_t most_digits = 64;

bool is_base(Long base) {
    return base >= 2 && base <= static_cast<Long>(digit_alphabet.size());
}

// Bytes that are no digit of the base are skipped. A leading zero makes the result a double, as overflow
// does.
Value kiv_base_to_value(std::string_view text, int base) {
    // Adds up in a double, so a long text cannot overflow an integer: ff in base 16 gives 15, then
    // 15 * 16 + 15 = 255. Text without any digit gives the integer 0.
    double number = 0;
    bool is_integer = true;
    for (const char byte : text) {
        const int digit = ascii::digit_value(byte);
        if (digit >= base) continue;
        number = number * base + digit;
        // Once false, this stays false: 0f passes through 0 at its first digit and so returns 15
        // as a double.
        is_integer = is_integer && number != 0 && number <= long_max;
    }
    return is_integer ? Value(double_to_long(number)) : number;
}

// A negative number is written as its 32 bits.
String kiv_long_to_base(Long number, int base) {
    std::array<char, most_digits> digits;
    // to_chars adds no terminating zero, so the end it returns is what bounds the text.
    const char* end =
        std::to_chars(digits.begin(), digits.end(), static_cast<std::uint32_t>(number), base).ptr;
    return std::string_view(digits.data(), end);
}

// The number is not negative. Only its lowest digits are kept when there are too many.
String kiv_value_to_base(const Value& value, int base, const char* function) {
    if (value.is_long()) return kiv_long_to_base(value.as_long(), base);
    double number = std::floor(value.as_double());
    if (std::isinf(number)) {
        vorn_report_error(Level::warning, "Number too large in %s() call", function);
        return {};
    }
    String digits;
    // The body runs before the test, so zero still gets its one digit.
    do {
        // The division leaves a fraction, which the conversion to an integer drops: 255 in base 16
        // gives f, then 15.9375 gives f again, and 0.99 ends the loop.
        digits += digit_alphabet[double_to_long(std::fmod(number, base))];
        number /= base;
    } while (number >= 1 && digits.size() < most_digits);
    // The digits were collected from the lowest up.
    std::ranges::reverse(digits.writable());
    return digits;
}

void read_in_base(Call& call, int base) {
    if (call.expect_args(1)) call.returns(kiv_base_to_value(call.string(0), base));
}

void write_in_base(Call& call, int base) {
    if (call.expect_args(1)) call.returns(kiv_long_to_base(call.integer(0), base));
}

}  // namespace

void fn_bindec(Call& call) {
    read_in_base(call, 2);
}

void fn_octdec(Call& call) {
    read_in_base(call, 8);
}

void fn_hexdec(Call& call) {
    read_in_base(call, 16);
}

void fn_decbin(Call& call) {
    write_in_base(call, 2);
}

void fn_decoct(Call& call) {
    write_in_base(call, 8);
}

void fn_dechex(Call& call) {
    write_in_base(call, 16);
}

void fn_base_convert(Call& call) {
    if (!call.expect_args(3)) return;
    const String number = call.string(0);
    const Long from = call.integer(1);
    const Long to = call.integer(2);
    // Both bases are checked before any conversion, since to_chars requires a base from 2 to 36
    // and the digit lookup must stay inside the alphabet.
    if (!is_base(from)) return call.fail("base_convert: invalid `from base' (%d)", from);
    if (!is_base(to)) return call.fail("base_convert: invalid `to base' (%d)", to);
    call.returns(kiv_value_to_base(kiv_base_to_value(number, from), to, call.name()));
}

}  // namespace kiv
