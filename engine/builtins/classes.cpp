// Questions about classes and objects.
#include "engine/module/classes.h"

#include "engine/builtins/functions.h"
#include "engine/module/call.h"

namespace kiv {
namespace {

// A name is folded in place, which shows in a variable passed by reference.
ClassEntry* class_of_object_or_name(const Call& call) {
    // An object answers for itself without a lookup. Null means either an argument of another type
    // or a name that no class has, and the callers don't tell the two apart.
    if (call[0].is_object()) return &call[0].object_class();
    if (!call[0].is_string()) return nullptr;
    const String name = vorn_lowercase_bytes(call[0].as_string());
    call.writable(0) = name;
    return vorn_find_class(name);
}

enum class OwnClass { counts, is_skipped };

// Walks from the object's class up through its parents until a name matches, ignoring case. With C
// extending B, an object of C is found for both "c" and "b" if its own class counts, but only for
// "b" if that is skipped.
void descends_from(Call& call, OwnClass own_class) {
    if (!call.expect_args(2)) return;
    if (!call[0].is_object()) return call.returns(false);
    const ClassEntry* candidate = &call[0].object_class();
    // Null for a class without a parent; the loop then doesn't run and the answer is false.
    if (own_class == OwnClass::is_skipped) candidate = candidate->parent;
    const String name = call.string(1);
    while (candidate != nullptr && !ascii::equal_nocase(candidate->name, name)) candidate = candidate->parent;
    call.returns(candidate != nullptr);
}

}  // namespace

void fn_get_class(Call& call) {
    if (!call.expect_args(1)) return;
    call.returns(call[0].is_object() ? Value(call[0].object_class().name) : Value(false));
}

void fn_get_parent_class(Call& call) {
    if (!call.expect_args(1)) return;
    const ClassEntry* child = class_of_object_or_name(call);
    // An unknown class and a class without a parent both give false.
    call.returns(child != nullptr && child->parent != nullptr ? Value(child->parent->name) : Value(false));
}

void fn_method_exists(Call& call) {
    if (!call.expect_args(2)) return;
    if (!call[0].is_object()) return call.returns(false);
    const ClassEntry& owner = call[0].object_class();
    call.returns(vorn_find_method(owner, call.string(1)) != nullptr);
}

void fn_class_exists(Call& call) {
    if (call.expect_args(1)) call.returns(vorn_find_class(call.string(0)) != nullptr);
}

void fn_is_subclass_of(Call& call) {
    descends_from(call, OwnClass::is_skipped);
}

void fn_is_a(Call& call) {
    descends_from(call, OwnClass::counts);
}

void fn_get_class_vars(Call& call) {
    if (!call.expect_args(1)) return;
    ClassEntry* found = vorn_find_class(call.string(0));
    // The script gets a copy of the table, so entries it adds or removes don't change the class's
    // defaults.
    call.returns(found != nullptr ? Value(vorn_default_properties(*found).copy()) : Value(false));
}

void fn_get_object_vars(Call& call) {
    if (!call.expect_args(1)) return;
    call.returns(call[0].is_object() ? Value(call[0].table().copy()) : Value(false));
}

void fn_get_class_methods(Call& call) {
    if (!call.expect_args(1)) return;
    const ClassEntry* owner = class_of_object_or_name(call);
    // Leaves the result unset, where get_class_vars answers an unknown class with false.
    if (owner == nullptr) return;
    Array names;
    // Lists the table's keys and not the names in the records: a constructor taken over from a
    // parent is filed under the child's name, and shows up under that.
    for (const auto& method : owner->function_table) names.append(method.key());
    call.returns(std::move(names));
}

void fn_get_declared_classes(Call& call) {
    if (!call.expect_args(0)) return;
    Array names;
    for (const auto& declared : vorn_class_table()) names.append(declared.value->name);
    call.returns(std::move(names));
}

}  // namespace kiv
