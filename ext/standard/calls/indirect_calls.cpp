// Calling a function or method that a value names.
#include <vector>

#include "engine/module/call.h"
#include "engine/module/callable.h"
#include "engine/module/callback.h"
#include "ext/standard/calls/functions.h"
#include "ext/standard/calls/registered_calls.h"

namespace kiv {
namespace {

// Converting the argument then leaves the caller's variable alone, even if that was passed by reference.
void drop_reference(Call& call, size_t position) {
    call.slot(position) = call.slot(position).by_value();
}

// A parameter taken by reference reaches the caller's variable only through an element that is a reference.
std::vector<ValueRef> spread_argument(Call& call, size_t position) {
    drop_reference(call, position);
    const ArrayRef elements = call.array(position);
    std::vector<ValueRef> arguments;
    arguments.reserve(elements->size());
    for (const Array::Entry& element : *elements) arguments.push_back(element.value);
    return arguments;
}

void call_and_return(Call& call, const Value& callable, std::span<ValueRef> arguments,
                     ValueRef* object = nullptr) {
    ValueRef result = vorn_call_function_ex(callable, arguments, Separation::allowed, object);
    if (result) return call.returns(std::move(result).into_contents());
    vorn_report_error(Level::warning, "Unable to call %s()", vorn_callable_name(callable).c_str());
}

void call_function(Call& call, std::span<ValueRef> arguments) {
    if (!call[0].is_array()) drop_reference(call, 0);
    const Value& callable = callback_argument(call);
    if (vorn_is_callable(callable)) return call_and_return(call, callable, arguments);
    vorn_report_error(Level::warning, "%s() expects first argument, '%s', to be a valid callback",
                      call.name(), vorn_callable_name(callable).c_str());
}

// The notice comes first, whatever is wrong with the call.
bool may_call_method(Call& call, size_t least, size_t most) {
    vorn_report_error(Level::notice,
                      "The %s() function is deprecated, use the call_user_func variety with the array(&$obj, "
                      "\"method\") syntax instead",
                      call.name());
    if (!call.expect_args(least, most)) return false;
    if (call[1].is_object() || call[1].is_string()) return true;
    call.fail("2nd argument is not an object or class name\n");
    return false;
}

void call_method(Call& call, std::span<ValueRef> arguments) {
    drop_reference(call, 0);
    call_and_return(call, call.string(0), arguments, &call.slot(1));
}

}  // namespace

void fn_call_user_func(Call& call) {
    if (call.expect_at_least(1)) call_function(call, call.arguments(1));
}

void fn_call_user_func_array(Call& call) {
    if (!call.expect_args(2)) return;
    std::vector<ValueRef> arguments = spread_argument(call, 1);
    call_function(call, arguments);
}

void fn_call_user_method(Call& call) {
    if (may_call_method(call, 2, max_size)) call_method(call, call.arguments(2));
}

void fn_call_user_method_array(Call& call) {
    if (!may_call_method(call, 3, 3)) return;
    std::vector<ValueRef> arguments = spread_argument(call, 2);
    call_method(call, arguments);
}

}  // namespace kiv
