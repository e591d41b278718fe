// Comparing values and bytes. A three-way result has the right sign and any size; some scripts see the size.
//
// Nothing here runs script code, but a table that contains itself is a fatal error.
#pragma once

#include "engine/value/value.h"

namespace kiv {

// A NaN on either side counts as smaller.
constexpr int compare_doubles(double a, double b) {
    return a == b ? 0 : a > b ? 1 : -1;
}

constexpr int compare_longs(Long a, Long b) {
    return a == b ? 0 : a > b ? 1 : -1;
}

// The order behind ==, < and the regular sorts. It is not transitive across types.
int vorn_compare_values(const Value& a, const Value& b);

// As numbers when both texts are numeric, else as bytes: -1, 0 or 1.
int vorn_compare_strings_smart(std::string_view a, std::string_view b);

int vorn_compare_as_strings(const Value& a, const Value& b);
int vorn_compare_as_numbers(const Value& a, const Value& b);

bool vorn_op_identical(const Value& a, const Value& b);

inline bool vorn_op_not_identical(const Value& a, const Value& b) {
    return !vorn_op_identical(a, b);
}

inline bool vorn_op_equal(const Value& a, const Value& b) {
    return vorn_compare_values(a, b) == 0;
}

inline bool vorn_op_not_equal(const Value& a, const Value& b) {
    return vorn_compare_values(a, b) != 0;
}

inline bool vorn_op_less(const Value& a, const Value& b) {
    return vorn_compare_values(a, b) < 0;
}

inline bool vorn_op_less_or_equal(const Value& a, const Value& b) {
    return vorn_compare_values(a, b) <= 0;
}

// -1 or 1 at the first difference, else the difference of the lengths.
int vorn_bytes_compare(std::string_view a, std::string_view b);

// The difference of the first bytes that differ, taken as signed and with A to Z folded; else that of the
// lengths.
int vorn_bytes_compare_nocase(std::string_view a, std::string_view b);

// The same over at most `count` bytes. A negative count sets no limit.
int vorn_bytes_compare_n(std::string_view a, std::string_view b, Long count);
int vorn_bytes_compare_n_nocase(std::string_view a, std::string_view b, Long count);

}  // namespace kiv
