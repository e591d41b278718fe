/*
 * Keeps classes on two levels: the definitions that modules register for the whole process, and
 * the ClassEntry objects that a request builds from them and adds its declared classes to. Lookups
 * put the name in lower case first. An object is made from its class's default properties, after
 * their constants have been resolved.
 */
#include "engine/module/classes.h"

#include "engine/core/unit_state.h"
#include "engine/executor/execution.h"

namespace kiv {
namespace {

ProcessLocal<std::vector<InternalClass>> internal_classes;

struct RequestClasses {
    // Entries are held by pointer, so a ClassEntry keeps its address while the vector grows;
    // by_name and the parent links depend on that.
    std::vector<std::unique_ptr<ClassEntry>> all;
    HashTable<ClassEntry*> by_name;

    RequestClasses() {
        for (const InternalClass& definition : *internal_classes) {
            ClassEntry& entry = add(definition.name);
            entry.handlers = definition.handlers;
            for (const FunctionEntry& method : definition.methods) {
                // The name is the key as it stands, while vorn_find_method searches in lower case,
                // so a module has to register its methods in lower case.
                entry.function_table.set(method.name, FunctionRecord::internal(method));
            }
            by_name.set(vorn_lowercase_bytes(entry.name), &entry);
        }
    }

    ClassEntry& add(String name) {
        ClassEntry& entry = *all.emplace_back(std::make_unique<ClassEntry>());
        entry.name = std::move(name);
        return entry;
    }
};

RequestLocal<RequestClasses> classes;

}  // namespace

void vorn_register_internal_class(const InternalClass& definition) {
    internal_classes->push_back(definition);
}

void vorn_register_standard_class() {
    vorn_register_internal_class({"stdClass"});
}

// The new class is only owned here; vorn_find_class does not see it until the caller enters it in
// vorn_class_table().
ClassEntry& vorn_new_class(String name) {
    return classes->add(std::move(name));
}

HashTable<ClassEntry*>& vorn_class_table() {
    return classes->by_name;
}

ClassEntry* vorn_find_class(const String& name) {
    ClassEntry** found = classes->by_name.find(vorn_lowercase_bytes(name));
    return found != nullptr ? *found : nullptr;
}

FunctionRecord* vorn_find_method(const ClassEntry& owner, const String& name) {
    return owner.function_table.find(vorn_lowercase_bytes(name));
}

// It is registered before any module starts.
ClassEntry& vorn_standard_class() {
    // The constructor of RequestClasses adds entries in the order of registration, so the first
    // one registered is at the front.
    return *classes->all.front();
}

bool vorn_instance_of(const Value& value, const ClassEntry& ancestor) {
    if (!value.is_object()) return false;
    // The search starts at the object's own class, so an object is also an instance of that class
    // itself.
    const ClassEntry* candidate = &value.object_class();
    while (candidate != nullptr && candidate != &ancestor) candidate = candidate->parent;
    return candidate != nullptr;
}

const Array& vorn_default_properties(ClassEntry& object_class) {
    // The flag is set last: an error handler that makes an object meanwhile must not see unresolved names.
    if (!object_class.constants_updated) {
        for (Array::Entry& property : object_class.default_properties) vorn_update_constant(property.value);
        object_class.constants_updated = true;
    }
    return object_class.default_properties;
}

Value vorn_init_object_of_class(ClassEntry& object_class) {
    return Value::copy_of_properties(vorn_default_properties(object_class), object_class);
}

Value vorn_init_object(Array&& properties) {
    return Value::object(vorn_standard_class(), std::move(properties));
}

}  // namespace kiv
