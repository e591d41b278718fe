/*
 * Orders two values or two byte texts with a three-way int, and tests strict identity separately.
 * vorn_compare_values goes through the type pairs in a fixed order down to a numeric fallback, and
 * tables send their elements back through it. Identity recurses in the same way through
 * vorn_op_identical but converts nothing. The byte comparisons fall back on the lengths when one
 * text begins the other.
 */
#include "engine/value/comparisons.h"

#include <algorithm>

#include "engine/value/conversions.h"
#include "engine/value/table_visit.h"

namespace kiv {
namespace {

int size_difference(size_t a, size_t b) {
    // The sign holds only while both sizes fit in an int.
    return static_cast<int>(a) - static_cast<int>(b);
}

std::string_view limited(std::string_view text, Long count) {
    // The cast turns -1 into 4294967295, and substr then stops at the end of the text.
    return text.substr(0, static_cast<std::uint32_t>(count));
}

int compare_numbers(const Value& a, const Value& b) {
    if (a.is_long() && b.is_long()) return compare_longs(a.as_long(), b.as_long());
    return compare_doubles(a.to_double(), b.to_double());
}

// Elements are paired by key. A table with a key that the other lacks is the greater one, from either side.
int vorn_compare_tables(const Value& a, const Value& b) {
    const TableVisit left(a);
    const TableVisit right(b);
    if (left.table().size() != right.table().size()) {
        return size_difference(left.table().size(), right.table().size());
    }
    for (const Array::Entry& entry : left.table()) {
        const ValueRef* other = right.table().find(entry.key());
        if (other == nullptr) return 1;
        if (const int order = vorn_compare_values(*entry.value, **other); order != 0) return order;
    }
    return 0;
}

int vorn_compare_objects(const Value& a, const Value& b) {
    // Objects of different classes give 1 in either order: they are unequal, and neither is less.
    return &a.object_class() == &b.object_class() ? vorn_compare_tables(a, b) : 1;
}

bool tables_identical(const Value& a, const Value& b) {
    const TableVisit left(a);
    const TableVisit right(b);
    // Entries are paired by position, so {a: 1, b: 2} and {b: 2, a: 1} compare as equal but are
    // not identical. The size test comes first because std::equal is given no end for the right
    // table.
    return left.table().size() == right.table().size() &&
           std::equal(left.table().begin(), left.table().end(), right.table().begin(),
                      [](const Array::Entry& x, const Array::Entry& y) {
                          return x.key().matches(y.key()) && vorn_op_identical(*x.value, *y.value);
                      });
}

}  // namespace

int vorn_compare_values(const Value& a, const Value& b) {
    if (a.is_long() && b.is_long()) return compare_longs(a.as_long(), b.as_long());
    if (a.is_string() && b.is_string()) return vorn_compare_strings_smart(a.as_view(), b.as_view());
    // Null with a string must be caught before the truth test below: null against "0" is ""
    // against "0", so -1.
    if (a.is_null() && b.is_string()) return vorn_bytes_compare("", b.as_view());
    if (a.is_string() && b.is_null()) return vorn_bytes_compare(a.as_view(), "");
    if (a.is_bool() || b.is_bool() || a.is_null() || b.is_null()) {
        return compare_longs(vorn_value_is_true(a), vorn_value_is_true(b));
    }
    // From here on an array outranks any other type, and an object any but an array.
    if (a.is_array()) return b.is_array() ? vorn_compare_tables(a, b) : 1;
    if (b.is_array()) return -1;
    if (a.is_object()) return b.is_object() ? vorn_compare_objects(a, b) : 1;
    if (b.is_object()) return -1;
    // A string gives its leading number here, so "12abc" equals 12.
    return compare_numbers(number_reading(a), number_reading(b));
}

int vorn_compare_strings_smart(std::string_view a, std::string_view b) {
    if (const Value x = vorn_is_numeric_string(a); !x.is_null()) {
        // "10" against "9" gives 1 as numbers, where their bytes would give -1.
        if (const Value y = vorn_is_numeric_string(b); !y.is_null()) return compare_numbers(x, y);
    }
    return compare_longs(vorn_bytes_compare(a, b), 0);
}

int vorn_compare_as_strings(const Value& a, const Value& b) {
    return vorn_bytes_compare(vorn_make_printable_value(a), vorn_make_printable_value(b));
}

int vorn_compare_as_numbers(const Value& a, const Value& b) {
    return compare_doubles(a.to_double(), b.to_double());
}

bool vorn_op_identical(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Type::null: return true;
        case Type::boolean: return a.as_bool() == b.as_bool();
        case Type::integer:
        case Type::resource: return a.as_long() == b.as_long();
        case Type::real: return a.as_double() == b.as_double();
        case Type::string: return a.as_view() == b.as_view();
        case Type::array: return tables_identical(a, b);
        // Two separate objects pass if their class and elements match.
        case Type::object: return &a.object_class() == &b.object_class() && tables_identical(a, b);
        default: return false;
    }
}

int vorn_bytes_compare(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    const int order = a.substr(0, common).compare(b.substr(0, common));
    return order != 0 ? compare_longs(order, 0) : size_difference(a.size(), b.size());
}

int vorn_bytes_compare_nocase(std::string_view a, std::string_view b) {
    // As a signed byte 0xE9 is -23 and sorts before 'a'; vorn_bytes_compare takes bytes as
    // unsigned and puts it after.
    const auto folded = [](char byte) { return static_cast<signed char>(ascii::to_lower(byte)); };
    const auto [x, y] = std::ranges::mismatch(a, b, {}, folded, folded);
    return x != a.end() && y != b.end() ? folded(*x) - folded(*y) : size_difference(a.size(), b.size());
}

int vorn_bytes_compare_n(std::string_view a, std::string_view b, Long count) {
    // The texts are cut first, so "abc" against "a" with a count of 2 gives 1, not 2.
    return vorn_bytes_compare(limited(a, count), limited(b, count));
}

int vorn_bytes_compare_n_nocase(std::string_view a, std::string_view b, Long count) {
    return vorn_bytes_compare_nocase(limited(a, count), limited(b, count));
}

}  // namespace kiv
