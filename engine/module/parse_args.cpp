/*
 * Converts one argument of a call into a C++ variable, with an overload of take for each type of
 * variable, and words the warnings of a failed parse. An overload tests the argument before it
 * converts anything and writes the variable only on success; it returns null then, and otherwise
 * the name of the type it wanted. parse_one picks the overload by the variable's type and hands
 * that name to report_type unless the parse is quiet.
 */
#include "engine/module/parse_args.h"

#include "engine/module/classes.h"

namespace kiv::arguments {
namespace {

bool is_scalar(const Value& value) {
    return !value.has_table() && !value.is_resource();
}

// A string must be numeric as a whole, and is read without being converted. Null for a refused argument.
Value take_number(Call& call, size_t position, Type type) {
    const Value& argument = call[position];
    // Here `type` plays no part: the caller's to_long or to_double brings the number to the
    // variable's type.
    if (argument.is_string()) return vorn_is_numeric_string(argument.as_view());
    // A null argument has no table and is no resource, so it passes and is converted below. A null
    // result therefore means refusal, never a null that was read.
    if (!is_scalar(argument)) return {};
    return type == Type::integer ? Value(call.integer(position)) : Value(call.real(position));
}

}  // namespace

const char* take(Call& call, size_t position, char /*letter*/, Long& variable) {
    const Value number = take_number(call, position, Type::integer);
    if (number.is_null()) return "long";
    variable = number.to_long();
    return nullptr;
}

const char* take(Call& call, size_t position, char /*letter*/, double& variable) {
    const Value number = take_number(call, position, Type::real);
    if (number.is_null()) return "double";
    variable = number.to_double();
    return nullptr;
}

const char* take(Call& call, size_t position, char /*letter*/, bool& variable) {
    if (!is_scalar(call[position])) return "boolean";
    variable = call.boolean(position);
    return nullptr;
}

const char* take(Call& call, size_t position, char /*letter*/, String& variable) {
    if (!is_scalar(call[position])) return "string";
    variable = call.string(position);
    return nullptr;
}

const char* take(Call& call, size_t position, char /*letter*/, Path& variable) {
    if (!is_scalar(call[position])) return "string";
    variable = call.path(position);
    return nullptr;
}

const char* take(Call& call, size_t position, char /*letter*/, ArrayRef& variable) {
    if (!call[position].is_array()) return "array";
    variable = call[position].hold_table();
    return nullptr;
}

const char* take(Call& call, size_t position, char letter, ValueRef& variable) {
    // The letter z meets none of the three tests, so it takes an argument of any type.
    const Value& argument = call[position];
    if (letter == 'a' && !argument.is_array()) return "array";
    if (letter == 'o' && !argument.is_object()) return "object";
    if (letter == 'r' && !argument.is_resource()) return "resource";
    variable = call.slot(position);
    return nullptr;
}

const char* take(Call& call, size_t position, char /*letter*/, InstanceOf& variable) {
    // The returned text belongs to the class entry, which must outlive the report.
    if (!vorn_instance_of(call[position], variable.required)) return variable.required.name.c_str();
    variable.object = call.slot(position);
    return nullptr;
}

void report_count(const Call& call, size_t least, size_t most) {
    // Called only for a count outside the range, so what is not too few is too many. With least 1
    // and most 2, no arguments give "at least 1 parameter" and three give "at most 2 parameters".
    const bool too_few = call.count() < least;
    const size_t expected = too_few ? least : most;
    const char* bound = least == most ? "exactly" : too_few ? "at least" : "at most";
    vorn_report_error(Level::warning, "%s() expects %s %zu parameter%s, %zu given", call.name(), bound,
                      expected, expected == 1 ? "" : "s", call.count());
}

void report_type(const Call& call, size_t position, const char* wanted) {
    vorn_report_error(Level::warning, "%s() expects parameter %zu to be %s, %s given", call.name(),
                      position + 1, wanted, vorn_value_type_name(call[position]));
}

}  // namespace kiv::arguments
