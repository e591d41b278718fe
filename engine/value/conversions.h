// Converting values from one type to another, and reading strings as numbers.
#pragma once

#include "engine/value/value.h"

namespace kiv {

// The integer or double that the whole text spells, else null. White space may lead but not trail, and "0x"
// starts a hexadecimal integer.
Value vorn_is_numeric_string(std::string_view text);

// What arithmetic makes of an operand: an integer or a double, for a string from its longest numeric prefix.
// Null for the types that are no operands, such as arrays.
Value number_reading(const Value& value);

// The text that echo and concatenation use: "Array" and "Object" come without a notice.
String vorn_make_printable_value(const Value& value);

// The integer that a conversion gives, with a string read in `base`.
Long vorn_long_in_base(const Value& value, int base);

// The conversions in place. Separate a shared Value first.
void vorn_value_to_long(Value& value);
void vorn_value_to_long_base(Value& value, int base);
void vorn_value_to_double(Value& value);
void vorn_value_to_bool(Value& value);
void vorn_value_to_array(Value& value);
void vorn_value_to_object(Value& value);
void vorn_value_to_number(Value& value);

// The notice for an array or object comes after the change, and its handler may change the Value again: use
// the result, not the Value.
String vorn_value_to_string(Value& value);

// Any of the above, as a cast names it.
void vorn_value_convert(Value& value, Type type);

}  // namespace kiv
