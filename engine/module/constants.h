// Named constants: those that modules register for the process, and those that a script defines.
//
// All are filed under their lower-case name, so two that differ only in case collide.
#pragma once

#include <optional>

#include "engine/value/value.h"

namespace kiv {

enum class NameCase { sensitive, insensitive };

struct LongConstant {
    const char* name;
    Long value;
};

// For start-up. These constants are case-sensitive.
void vorn_register_long_constants(std::initializer_list<LongConstant> constants);
void vorn_register_double_constant(std::string_view name, double value);
void vorn_register_string_constant(std::string_view name, std::string_view value);
void vorn_register_standard_constants();

// For the rest of the request. Fails with a notice when the name is taken.
Status vorn_register_constant(const String& name, Value value, NameCase name_case);

std::optional<Value> vorn_get_constant(const String& name);

// Every constant under its name, in the order of definition.
Array vorn_list_constants();

}  // namespace kiv
