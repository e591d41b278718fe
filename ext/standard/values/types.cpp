// Asking for the type of a value, and converting to another.
#include <algorithm>

#include "engine/module/call.h"
#include "engine/module/callable.h"
#include "engine/value/conversions.h"
#include "ext/standard/values/functions.h"

namespace kiv {
namespace {

struct NamedType {
    std::string_view name;
    Type type;
};

// The first name of each type is the one that gettype gives.
constexpr NamedType type_names[] = {
    {"integer", Type::integer}, {"string", Type::string},     {"array", Type::array},
    {"double", Type::real},     {"boolean", Type::boolean},   {"NULL", Type::null},
    {"object", Type::object},   {"resource", Type::resource}, {"int", Type::integer},
    {"float", Type::real},      {"bool", Type::boolean},
};

// A wrong number of arguments is no error here.
void test_type(Call& call, Type type) {
    call.returns(call.count() == 1 && call[0].type() == type);
}

}  // namespace

void fn_gettype(Call& call) {
    if (!call.expect_args(1)) return;
    const NamedType* found = std::ranges::find(type_names, call[0].type(), &NamedType::type);
    call.returns(found != std::end(type_names) ? found->name : "unknown type");
}

void fn_settype(Call& call) {
    if (!call.expect_args(2)) return;
    const String name = call.string(1);
    const NamedType* found = std::ranges::find_if(type_names, [&](const NamedType& known) {
        return ascii::equal_nocase(known.name, name.up_to_nul());
    });
    if (found == std::end(type_names)) return call.fail("settype: invalid type");
    if (found->type == Type::resource) return call.fail("settype: cannot convert to resource type");
    vorn_value_convert(call.writable(0), found->type);
    call.returns(true);
}

void fn_intval(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const Long base = call.integer_or(1, 10);
    call.returns(vorn_long_in_base(call[0], base));
}

void fn_floatval(Call& call) {
    if (call.expect_args(1)) call.returns(call[0].to_double());
}

void fn_strval(Call& call) {
    if (call.expect_args(1)) call.returns(call[0].to_string());
}

void fn_is_null(Call& call) {
    test_type(call, Type::null);
}

void fn_is_resource(Call& call) {
    test_type(call, Type::resource);
}

void fn_is_bool(Call& call) {
    test_type(call, Type::boolean);
}

void fn_is_long(Call& call) {
    test_type(call, Type::integer);
}

void fn_is_float(Call& call) {
    test_type(call, Type::real);
}

void fn_is_string(Call& call) {
    test_type(call, Type::string);
}

void fn_is_array(Call& call) {
    test_type(call, Type::array);
}

void fn_is_object(Call& call) {
    test_type(call, Type::object);
}

void fn_is_scalar(Call& call) {
    if (!call.expect_args(1)) return;
    const Value& value = call[0];
    call.returns(value.is_long() || value.is_double() || value.is_string() || value.is_bool());
}

void fn_is_numeric(Call& call) {
    if (!call.expect_args(1)) return;
    const Value& value = call[0];
    call.returns(value.is_long() || value.is_double() ||
                 (value.is_string() && !vorn_is_numeric_string(value.as_view()).is_null()));
}

void fn_is_callable(Call& call) {
    if (!call.expect_args(1, 3)) return;
    const CallableTest test = call.boolean_or(1, false) ? CallableTest::syntax_only : CallableTest::exists;
    call.returns(vorn_is_callable(call[0], test));
    if (call.has(2)) call.writable(2) = vorn_callable_name(call[0]);
}

}  // namespace kiv
