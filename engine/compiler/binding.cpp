/*
 * Enters compiled functions and classes in the tables of the running script, and lets a class take
 * over what its parent has. Binding can fail quietly, leaving the tables as they were, or end in a
 * fatal error whose cause is worked out afterwards. A class whose parent is still to be found
 * inherits first and is entered after that, so it is visible only when complete.
 */
#include "engine/compiler/binding.h"

#include "engine/core/errors.h"

namespace kiv {
namespace {

// The code is shared, but each class has its own static variables.
FunctionRecord inherited_method(FunctionRecord method) {
    // The record is a copy of the parent's, so giving it a new array leaves the parent's method
    // alone.
    if (method.static_variables) method.static_variables = ArrayRef(method.static_variables->copy());
    return method;
}

bool bind_function(const Declaration& declaration) {
    // This lookup covers internal functions too, so a script cannot take one of their names.
    if (vorn_find_function(declaration.name) != nullptr) return false;
    vorn_user_functions().add_absent(declaration.name, declaration.function);
    return true;
}

bool bind_class(const Declaration& declaration) {
    if (vorn_class_table().contains(declaration.name)) return false;
    if (!declaration.missing_parent.empty()) {
        ClassEntry* parent = vorn_find_class(declaration.missing_parent);
        if (parent == nullptr) return false;
        vorn_inherit_members(*declaration.declared_class, *parent);
        // Needs child.parent, which the call before it sets.
        vorn_inherit_parent_constructor(*declaration.declared_class);
    }
    vorn_class_table().add_absent(declaration.name, declaration.declared_class);
    return true;
}

[[noreturn]] void report_unbound_function(const String& name) {
    // Reached only after bind_function refused the name, so the lookup finds a record. Internal
    // functions are reported without a place, since they have no script code.
    const FunctionRecord& existing = *vorn_find_function(name);
    if (existing.is_internal()) vorn_fatal_error("Cannot redeclare %s()", name.c_str());
    vorn_fatal_error("Cannot redeclare %s() (previously declared in %s:%d)", name.c_str(),
                     existing.code->file_name, existing.code->first_line);
}

[[noreturn]] void report_unbound_class(const String& name, const String& parent) {
    // If the name is taken and the parent is unknown as well, the parent is what gets reported.
    if (!parent.empty() && vorn_find_class(parent) == nullptr) {
        vorn_fatal_error("Class %s:  Cannot inherit from undefined class %s", name.c_str(), parent.c_str());
    }
    vorn_fatal_error("Cannot redeclare class %s", name.c_str());
}

}  // namespace

bool vorn_try_bind_declaration(const Declaration& declaration) {
    return declaration.declared_class != nullptr ? bind_class(declaration) : bind_function(declaration);
}

void vorn_bind_declaration(const Declaration& declaration) {
    if (vorn_try_bind_declaration(declaration)) return;
    if (declaration.declared_class == nullptr) report_unbound_function(declaration.name);
    report_unbound_class(declaration.name, declaration.missing_parent);
}

void vorn_inherit_members(ClassEntry& child, ClassEntry& parent) {
    child.parent = &parent;
    child.default_properties.merge(parent.default_properties, Array::Existing::keep);
    for (const auto& method : parent.function_table) {
        // add() leaves an entry that exists, so a method the child declares itself wins over its
        // parent's.
        child.function_table.add(method.key(), inherited_method(method.value));
    }
    child.handlers = parent.handlers;  // a declared class has none of its own
}

void vorn_inherit_parent_constructor(ClassEntry& child) {
    if (child.parent == nullptr) return;
    // A constructor is the method named like its class. If B extends A and has no B(), A's A() is
    // filed under B's name; an own B() stays.
    if (const FunctionRecord* constructor = vorn_find_method(*child.parent, child.parent->name)) {
        child.function_table.add(child.name, inherited_method(*constructor));
    }
}

}  // namespace kiv
