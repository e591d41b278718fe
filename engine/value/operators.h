// The arithmetic, bitwise, logical and string operators.
//
// Each has finished with its operands before it reports anything, and any two operands may be one Value.
#pragma once

#include "engine/value/value.h"

namespace kiv {

// Integer arithmetic goes on in doubles where it leaves 32 bits.
inline Value long_or_double(std::int64_t number) {
    return fits_long(number) ? Value(number) : Value(static_cast<double>(number));
}

inline constexpr Long shift_count_mask = 31;

constexpr Long shifted_left(Long a, Long count) {
    return static_cast<Long>(static_cast<std::uint32_t>(a) << (count & shift_count_mask));
}

constexpr Long shifted_right(Long a, Long count) {
    return a >> (count & shift_count_mask);
}

Value vorn_op_add(const Value& a, const Value& b);
Value vorn_op_subtract(const Value& a, const Value& b);
Value vorn_op_multiply(const Value& a, const Value& b);
Value vorn_op_divide(const Value& a, const Value& b);
Value vorn_op_modulo(const Value& a, const Value& b);
Value vorn_op_shift_left(const Value& a, const Value& b);
Value vorn_op_shift_right(const Value& a, const Value& b);
Value vorn_op_concat(const Value& a, const Value& b);
Value vorn_op_bit_or(const Value& a, const Value& b);
Value vorn_op_bit_and(const Value& a, const Value& b);
Value vorn_op_bit_xor(const Value& a, const Value& b);
Value vorn_op_bool_xor(const Value& a, const Value& b);
Value vorn_op_bit_not(const Value& a);
Value vorn_op_bool_not(const Value& a);

// The two compound assignments that extend their target; the others are `target = operator(target, b)`.
void vorn_op_add_assign(Value& target, const Value& b);
void vorn_op_concat_assign(Value& target, const Value& b);

// Types that cannot be stepped are left as they are.
void vorn_op_increment(Value& value);
void vorn_op_decrement(Value& value);

}  // namespace kiv
