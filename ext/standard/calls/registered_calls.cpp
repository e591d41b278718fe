#include "ext/standard/calls/registered_calls.h"

#include <vector>

#include "engine/core/unit_state.h"
#include "engine/module/callable.h"
#include "engine/module/callback.h"
#include "engine/module/classes.h"
#include "engine/value/comparisons.h"
#include "ext/standard/calls/functions.h"
#include "main/runtime.h"
#include "main/ticks.h"

namespace kiv {
namespace {

struct UserCallbackEntry {
    ValueRef callable;
    std::vector<ValueRef> arguments;

    static UserCallbackEntry of(Call& call) {
        for (ValueRef& argument : call.arguments()) vorn_separate_value(argument);
        return {call.slot(0), {call.arguments(1).begin(), call.arguments(1).end()}};
    }

    bool run() { return static_cast<bool>(vorn_call_function(*callable, arguments)); }
};

// Tables, because a function may add or remove entries while they are being walked.
RequestLocal<HashTable<UserCallbackEntry>> shutdown_functions;
RequestLocal<HashTable<UserCallbackEntry>> tick_functions;

// Only for the name of a function, and for an array that starts with an object and the name of a method.
std::optional<String> name_to_report(const Value& callable) {
    if (callable.is_string()) return callable.as_string();
    if (!callable.is_array()) return std::nullopt;
    const ValueRef* owner = callable.table().find(0);
    const ValueRef* method = callable.table().find(1);
    if (owner == nullptr || method == nullptr) return std::nullopt;
    if (!(*owner)->is_object() || !(*method)->is_string()) return std::nullopt;
    return String::concat({(*owner)->object_class().name, "::", (*method)->as_view()});
}

void report_missing(const String& name) {
    vorn_report_error(Level::warning, "Unable to call %s() - function does not exist", name.c_str());
}

// A function that ends the script skips the rest.
void kiv_run_shutdown_functions() {
    HashTable<UserCallbackEntry>* const functions = shutdown_functions.if_used();
    if (functions == nullptr) return;
    for (auto& entry : *functions) {
        const Value& callable = *entry.value.callable;
        if (!entry.value.run())
            report_missing(name_to_report(callable).value_or(vorn_callable_name(callable)));
    }
    functions->clear();
}

void kiv_run_tick_functions(Long /*interval*/) {
    for (auto& entry : *tick_functions) {
        if (entry.value.run()) continue;
        if (const std::optional<String> name = name_to_report(*entry.value.callable)) {
            report_missing(*name);
        } else {
            vorn_report_error(Level::warning, "Unable to call tick function");
        }
    }
}

bool kiv_tick_function_equal(const Value& a, const Value& b) {
    if (a.is_string() && b.is_string()) return a.as_view() == b.as_view();
    return a.is_array() && b.is_array() && vorn_op_equal(a, b);
}

}  // namespace

void kiv_registered_calls_startup() {
    runtime_hooks->run_shutdown_functions = kiv_run_shutdown_functions;
    kiv_tick_callback_add(kiv_run_tick_functions);
}

void fn_register_shutdown_function(Call& call) {
    if (call.expect_at_least(1)) shutdown_functions->append(UserCallbackEntry::of(call));
}

void fn_register_tick_function(Call& call) {
    if (!call.expect_at_least(1)) return;
    callback_argument(call);
    tick_functions->append(UserCallbackEntry::of(call));
    call.returns(true);
}

void fn_unregister_tick_function(Call& call) {
    if (!call.expect_args(1)) return;
    const Value& callable = callback_argument(call);
    for (auto& entry : *tick_functions) {
        if (kiv_tick_function_equal(*entry.value.callable, callable))
            return tick_functions->remove_entry(entry);
    }
}

}  // namespace kiv
