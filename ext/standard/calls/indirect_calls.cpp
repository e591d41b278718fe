// Calling a function or method that a value names.
#include <vector>

#include "engine/executor/callback.h"
#include "engine/module/call.h"
#include "engine/module/callable.h"
#include "ext/standard/calls/functions.h"
#include "ext/standard/calls/registered_calls.h"

namespace kiv {
namespace {

// The elements of an array, as the arguments of a call.
class SpreadArguments {
public:
    SpreadArguments(Call& call, size_t position) {
        // A parameter taken by reference reaches the caller's array only if that was passed by reference too.
        const bool writes_back = call[position].is_ref();
        const ArrayRef elements = call.array(position);
        for (Array::Position element = elements->begin(); element; ++element) {
            slots_.push_back(element->value);
            if (writes_back) origins_.emplace_back(element, element->value);
        }
    }

    std::span<ValueRef> slots() { return slots_; }

    void write_back() {
        for (size_t i = 0; i < origins_.size(); ++i) {
            if (slots_[i].get() != origins_[i].second.get()) origins_[i].first->value = slots_[i];
        }
    }

private:
    std::vector<ValueRef> slots_;
    std::vector<std::pair<Array::Position, ValueRef>> origins_;
};

void return_result(Call& call, ValueRef result, const String& name) {
    if (!result) return vorn_report_error(Level::warning, "Unable to call %s()", name.c_str());
    call.returns(std::move(result).into_contents());
}

void call_function(Call& call, std::span<ValueRef> arguments) {
    const Value& callable = callback_argument(call);
    const String name = vorn_callable_name(callable);
    if (!vorn_is_callable(callable)) {
        vorn_report_error(Level::warning, "%s() expects first argument, '%s', to be a valid callback",
                          call.name(), name.c_str());
        return;
    }
    return_result(call, vorn_call_function_ex(callable, arguments, Separation::allowed), name);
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
    const String name = call.string(0);
    return_result(call, vorn_call_function_ex(name, arguments, Separation::allowed, &call.slot(1)), name);
}

}  // namespace

void fn_call_user_func(Call& call) {
    if (call.expect_at_least(1)) call_function(call, call.arguments(1));
}

void fn_call_user_func_array(Call& call) {
    if (!call.expect_args(2)) return;
    SpreadArguments arguments(call, 1);
    call_function(call, arguments.slots());
    arguments.write_back();
}

void fn_call_user_method(Call& call) {
    if (may_call_method(call, 2, max_size)) call_method(call, call.arguments(2));
}

void fn_call_user_method_array(Call& call) {
    if (!may_call_method(call, 3, 3)) return;
    SpreadArguments arguments(call, 2);
    call_method(call, arguments.slots());
    arguments.write_back();
}

}  // namespace kiv
