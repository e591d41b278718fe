#include "engine/value/operators.h"

#include <algorithm>
#include <functional>
#include <ranges>

#include "engine/core/errors.h"
#include "engine/value/conversions.h"
#include "engine/value/number_text.h"

namespace kiv {
namespace {

[[noreturn]] void report_unsupported_operands() {
    vorn_fatal_error("Unsupported operand types");
}

template <class Operation>
Value arithmetic(const Value& a, const Value& b, Operation operation) {
    const Value x = number_reading(a);
    const Value y = number_reading(b);
    if (x.is_null() || y.is_null()) report_unsupported_operands();
    if (x.is_long() && y.is_long()) return long_or_double(operation(std::int64_t{x.as_long()}, y.as_long()));
    return operation(x.to_double(), y.to_double());
}

enum class ResultLength { longer, shorter };

// Two strings combine byte by byte; anything else is read as an integer.
template <class Operation>
Value bitwise(const Value& a, const Value& b, ResultLength length, Operation operation) {
    if (!a.is_string() || !b.is_string()) return operation(a.to_long(), b.to_long());
    String result = a.as_string();
    String other = b.as_string();
    if ((result.size() < other.size()) == (length == ResultLength::longer)) std::swap(result, other);
    const std::span<char> bytes = result.writable().first(std::min(result.size(), other.size()));
    std::transform(bytes.begin(), bytes.end(), other.begin(), bytes.begin(), operation);
    return result;
}

// Counts like an odometer whose wheels are a-z, A-Z and 0-9. Any other byte swallows the carry.
String vorn_string_increment(String text) {
    if (text.empty()) return "1";
    const std::span<char> bytes = text.writable();
    for (char& wheel : std::views::reverse(bytes)) {
        switch (wheel) {
            case 'z': wheel = 'a'; break;
            case 'Z': wheel = 'A'; break;
            case '9': wheel = '0'; break;
            default:
                if (ascii::is_alnum(wheel)) ++wheel;
                return text;
        }
    }
    return String::concat({text[0] == '0' ? "1" : text.view().substr(0, 1), text});
}

// False when the Value is neither a number nor a numeric string.
bool step_number(Value& value, int step) {
    if (value.is_string()) {
        Value number = vorn_is_numeric_string(value.as_view());
        if (!number.is_null()) value = std::move(number);
    }
    if (!value.is_long() && !value.is_double()) return false;
    value = value.is_long() ? long_or_double(std::int64_t{value.as_long()} + step) : value.as_double() + step;
    return true;
}

}  // namespace

Value vorn_op_add(const Value& a, const Value& b) {
    if (!a.is_array() || !b.is_array()) return arithmetic(a, b, std::plus());
    Value sum = a.copy();
    sum.table().merge(b.table(), Array::Existing::keep);
    return sum;
}

void vorn_op_add_assign(Value& target, const Value& b) {
    if (!target.is_array() || !b.is_array()) {
        target = arithmetic(target, b, std::plus());
    } else if (&target != &b) {
        target.table().merge(b.table(), Array::Existing::keep);
    }
}

Value vorn_op_subtract(const Value& a, const Value& b) {
    return arithmetic(a, b, std::minus());
}

Value vorn_op_multiply(const Value& a, const Value& b) {
    return arithmetic(a, b, std::multiplies());
}

Value vorn_op_divide(const Value& a, const Value& b) {
    const Value x = number_reading(a);
    const Value y = number_reading(b);
    if (!y.is_null() && y.to_double() == 0.0) {
        vorn_report_error(Level::warning, "Division by zero");
        return false;
    }
    if (x.is_null() || y.is_null()) report_unsupported_operands();
    if (x.is_long() && y.is_long() && std::int64_t{x.as_long()} % y.as_long() == 0) {
        return long_or_double(std::int64_t{x.as_long()} / y.as_long());
    }
    return x.to_double() / y.to_double();
}

Value vorn_op_modulo(const Value& a, const Value& b) {
    const std::int64_t dividend = a.to_long();
    const Long divisor = b.to_long();
    if (divisor == 0) return false;  // and, unlike a division, no warning
    return dividend % divisor;
}

Value vorn_op_shift_left(const Value& a, const Value& b) {
    return shifted_left(a.to_long(), b.to_long());
}

Value vorn_op_shift_right(const Value& a, const Value& b) {
    return shifted_right(a.to_long(), b.to_long());
}

Value vorn_op_concat(const Value& a, const Value& b) {
    return String::concat({vorn_make_printable_value(a), vorn_make_printable_value(b)});
}

void vorn_op_concat_assign(Value& target, const Value& b) {
    const String tail = vorn_make_printable_value(b);
    if (!target.is_string()) target = vorn_make_printable_value(target);
    String::check_length(checked_sum(target.as_view().size(), tail.size()));
    target.edit_string([&](String& text) { text += tail; });
}

Value vorn_op_bit_or(const Value& a, const Value& b) {
    return bitwise(a, b, ResultLength::longer, std::bit_or());
}

Value vorn_op_bit_and(const Value& a, const Value& b) {
    return bitwise(a, b, ResultLength::shorter, std::bit_and());
}

Value vorn_op_bit_xor(const Value& a, const Value& b) {
    return bitwise(a, b, ResultLength::shorter, std::bit_xor());
}

Value vorn_op_bool_xor(const Value& a, const Value& b) {
    return vorn_value_is_true(a) != vorn_value_is_true(b);
}

Value vorn_op_bit_not(const Value& a) {
    if (a.is_long()) return ~a.as_long();
    if (a.is_double()) {
        // This operator alone clamps a large double; the others wrap it.
        const bool fits = a.as_double() > long_min - 1.0 && a.as_double() < long_max + 1.0;
        return ~(fits ? double_to_long(a.as_double()) : long_min);
    }
    if (!a.is_string()) report_unsupported_operands();
    String inverted = a.as_string();
    for (char& byte : inverted.writable()) byte = static_cast<char>(~byte);
    return inverted;
}

Value vorn_op_bool_not(const Value& a) {
    return !vorn_value_is_true(a);
}

void vorn_op_increment(Value& value) {
    if (step_number(value, 1)) return;
    if (value.is_null()) value = 1;
    if (value.is_string()) value = vorn_string_increment(value.as_string());
}

void vorn_op_decrement(Value& value) {
    if (step_number(value, -1)) return;
    if (value.is_string() && value.as_view().empty()) value = -1;
}

}  // namespace kiv
