// Classes, internal and declared, and the making of objects.
#pragma once

#include "engine/module/functions.h"
#include "engine/value/value.h"

namespace kiv {

// The handlers of a class that takes over every use of its objects' members. Any of them may be missing.
struct OverloadHandlers {
    Value (*property_get)(const Value& object) = nullptr;
    void (*property_set)(const Value& object, const Value& value) = nullptr;
    void (*function_call)(const Value& object, Call& call) = nullptr;
};

// Lives until the request ends.
struct ClassEntry : RequestAllocated {
    String name;  // in lower case, unless the class is internal
    ClassEntry* parent = nullptr;
    HashTable<FunctionRecord> function_table;  // by lower-case name
    Array default_properties;
    bool constants_updated = false;
    OverloadHandlers handlers;
};

// What a module registers. Each request that uses classes gets a ClassEntry made from it.
struct InternalClass {
    const char* name;
    std::span<const FunctionEntry> methods = {};
    OverloadHandlers handlers = {};
};

void vorn_register_internal_class(const InternalClass& definition);
void vorn_register_standard_class();

// A class without a name in the class table yet. The request owns it.
ClassEntry& vorn_new_class(String name);

// By lower-case name, the internal classes first.
HashTable<ClassEntry*>& vorn_class_table();

// These two take names in any case.
ClassEntry* vorn_find_class(const String& name);
FunctionRecord* vorn_find_method(const ClassEntry& owner, const String& name);

ClassEntry& vorn_standard_class();

bool vorn_instance_of(const Value& value, const ClassEntry& ancestor);

// The default properties with their constants resolved, which the first time can give notices.
const Array& vorn_default_properties(ClassEntry& object_class);

// A new object that shares the default properties. No constructor is run.
Value vorn_init_object_of_class(ClassEntry& object_class);

// A new object of stdClass.
Value vorn_init_object(Array&& properties = {});

}  // namespace kiv
