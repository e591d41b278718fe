/*
 * Converts values between types and reads numbers out of texts. The Value members and
 * number_reading return a result and leave their source alone, while the vorn_value_to_ functions
 * overwrite the value they are given; vorn_value_convert picks one of those by type. Text for
 * printing is made silently, and only the conversions to string add a notice for arrays and
 * objects.
 */
#include "engine/value/conversions.h"

#include "engine/core/errors.h"
#include "engine/module/classes.h"
#include "engine/value/number_text.h"

namespace kiv {
namespace {

enum class Extent { whole_text, prefix };

// An integer that covers the whole text wins, then a real that does: "12" stays an integer, "1.5"
// becomes a real, and so does a decimal integer too large for Long. Null means that no number was
// accepted.
Value read_number(std::string_view text, Extent extent) {
    const bool is_hex = ascii::starts_with_nocase(text, "0x");
    const Reading<Long> integer = read_long(text, is_hex ? 16 : 10);
    if (!integer.overflowed && integer.length == text.size() && !text.empty()) return integer.value;
    // A hex text that is incomplete or too large is null even for a prefix, and is not tried as a
    // real.
    if (is_hex) return {};

    const Reading<double> real = read_double(text);
    if (!real.overflowed && real.length == text.size() && !text.empty()) return real.value;
    if (extent == Extent::whole_text) return {};
    // For "1.5kg" the real reading is longer, 3 bytes against 1, and wins; for "12abc" both stop
    // at 2 and the integer stays.
    if (!real.overflowed && (integer.overflowed || real.length > integer.length)) return real.value;
    return integer.value;
}

void report_string_conversion(Type from) {
    if (from == Type::array) vorn_report_error(Level::notice, "Array to string conversion");
    if (from == Type::object) vorn_report_error(Level::notice, "Object to string conversion");
}

// Null becomes an empty table, and a scalar its only element.
Array vorn_value_wrap_scalar(Value& value, KeyView key) {
    Array table;
    // This moves the value out, so the caller must assign to it afterwards.
    if (!value.is_null()) table.set(key, std::move(value));
    return table;
}

}  // namespace

Long Value::convert_to_long() const {
    switch (type_) {
        case Type::null: return 0;
        case Type::integer:
        case Type::boolean:
        case Type::resource: return as_long();
        case Type::real: return double_to_long(as_double());
        case Type::string: return read_long(as_view()).value;
        case Type::array:
        // Only emptiness counts: a table of five elements gives 1.
        case Type::object: return table().empty() ? 0 : 1;
        default: vorn_report_error(Level::warning, "Cannot convert to ordinal value"); return 0;
    }
}

double Value::convert_to_double() const {
    if (is_string()) return read_double(as_view()).value;
    // This relies on the order of the Type enumerators: those before constant go through the
    // integer conversion.
    if (type_ < Type::constant) return convert_to_long();
    vorn_report_error(Level::warning, "Cannot convert to real value (type=%d)", static_cast<int>(type_));
    return 0.0;
}

String Value::convert_to_string() const {
    String text = vorn_make_printable_value(*this);
    report_string_conversion(type_);
    return text;
}

Value vorn_is_numeric_string(std::string_view text) {
    // Most texts are words, and no number starts with a byte above '9'.
    if (text.empty() || text.front() > '9') return {};
    return read_number(text, Extent::whole_text);
}

Value number_reading(const Value& value) {
    switch (value.type()) {
        case Type::null: return 0;
        case Type::integer:
        case Type::boolean:
        case Type::resource: return value.as_long();
        case Type::real: return value.as_double();
        case Type::string: {
            Value number = read_number(value.as_view(), Extent::prefix);
            // Null becomes 0 here, so that a null result of this function is left to mean a type
            // without a number, which vorn_value_to_number tests for.
            return number.is_null() ? Value(0) : std::move(number);
        }
        default: return {};
    }
}

String vorn_make_printable_value(const Value& value) {
    switch (value.type()) {
        case Type::string: return value.as_string();
        case Type::integer: return long_to_text(value.as_long());
        case Type::real: return double_to_text(value.as_double());
        case Type::boolean: return value.as_bool() ? "1" : "";
        case Type::array: return "Array";
        case Type::object: return "Object";
        case Type::resource: return String::format("Resource id #%d", value.as_long());
        default: return {};
    }
}

void vorn_value_to_long(Value& value) {
    value = value.to_long();
}

Long vorn_long_in_base(const Value& value, int base) {
    // The base applies to strings only: in base 16 the string "12" gives 18, but the integer 12
    // stays 12.
    return value.is_string() ? read_long(value.as_view(), base).value : value.to_long();
}

void vorn_value_to_long_base(Value& value, int base) {
    value = vorn_long_in_base(value, base);
}

void vorn_value_to_double(Value& value) {
    value = value.to_double();
}

void vorn_value_to_bool(Value& value) {
    if (!value.is_bool()) value = vorn_value_is_true(value);
}

void vorn_value_to_array(Value& value) {
    // An array or object keeps its elements and changes only its tag; 5 becomes {0: 5}.
    value = value.has_table() ? std::move(value).retagged(Type::array) : vorn_value_wrap_scalar(value, 0);
}

void vorn_value_to_object(Value& value) {
    if (value.is_object()) return;
    // Anything without a table is wrapped first, because the next step turns a table into the
    // object: 5 ends up as the member "scalar", and null as an object with no members.
    if (!value.is_array()) value = vorn_value_wrap_scalar(value, "scalar");
    value = std::move(value).into_object(vorn_standard_class());
}

void vorn_value_to_number(Value& value) {
    Value number = number_reading(value);
    // Arrays and objects have no number reading and stay as they are.
    if (!number.is_null()) value = std::move(number);
}

String vorn_value_to_string(Value& value) {
    // The type is saved because the value is already a string when the notice is chosen.
    const Type from = value.type();
    String text = vorn_make_printable_value(value);
    value = text;
    report_string_conversion(from);
    return text;
}

void vorn_value_convert(Value& value, Type type) {
    switch (type) {
        case Type::null: value = Value(); break;
        case Type::integer: vorn_value_to_long(value); break;
        case Type::real: vorn_value_to_double(value); break;
        case Type::string: vorn_value_to_string(value); break;
        case Type::array: vorn_value_to_array(value); break;
        case Type::object: vorn_value_to_object(value); break;
        case Type::boolean: vorn_value_to_bool(value); break;
        // Any other target type, such as resource, leaves the value unchanged.
        default: break;
    }
}

}  // namespace kiv
