/*
 * Decides whether a Value names a function or a method. A string is taken as a function name;
 * anything else must pass as_method_name, whose answer the lookup, the syntax test and the
 * printable name share.
 */
#include "engine/module/callable.h"

#include "engine/module/classes.h"
#include "engine/value/conversions.h"

namespace kiv {
namespace {

struct MethodName {
    // Refers to the Value that the array holds, so a MethodName must not outlive its callable.
    const Value& owner;  // an object, or the name of a class
    String method;
};

// The parts are found by the keys 0 and 1, so a two-element array with other keys is no pair.
std::optional<MethodName> as_method_name(const Value& callable) {
    if (!callable.is_array() || callable.table().size() != 2) return std::nullopt;
    const ValueRef* owner = callable.table().find(0);
    const ValueRef* method = callable.table().find(1);
    if (owner == nullptr || method == nullptr || !(*method)->is_string()) return std::nullopt;
    if (!(*owner)->is_string() && !(*owner)->is_object()) return std::nullopt;
    return MethodName{**owner, (*method)->as_string()};
}

}  // namespace

const FunctionRecord* vorn_find_callable(const Value& callable) {
    if (callable.is_string()) return vorn_find_function(callable.as_string());
    const std::optional<MethodName> pair = as_method_name(callable);
    if (!pair) return nullptr;
    const ClassEntry* owner =
        pair->owner.is_object() ? &pair->owner.object_class() : vorn_find_class(pair->owner.as_string());
    return owner != nullptr ? vorn_find_method(*owner, pair->method) : nullptr;
}

bool vorn_is_callable(const Value& callable, CallableTest test) {
    if (test == CallableTest::exists) return vorn_find_callable(callable) != nullptr;
    // Without a lookup, any string passes, and so does a pair whose class or method does not
    // exist.
    return callable.is_string() || as_method_name(callable).has_value();
}

String vorn_callable_name(const Value& callable) {
    const std::optional<MethodName> pair = as_method_name(callable);
    if (!pair) return vorn_make_printable_value(callable);
    const String owner = pair->owner.is_object() ? pair->owner.object_class().name : pair->owner.as_string();
    return String::concat({owner, "::", pair->method});
}

}  // namespace kiv
