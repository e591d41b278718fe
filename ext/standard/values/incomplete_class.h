// The placeholder for an object that is unserialized while its class is not defined.
#pragma once

#include <optional>

#include "engine/module/classes.h"

namespace kiv {

// The property in which a placeholder remembers its class.
inline constexpr std::string_view incomplete_name_property = "__KIV_Incomplete_Class_Name";

void kiv_incomplete_class_register();

ClassEntry& kiv_incomplete_class();
bool kiv_is_incomplete_object(const Value& object);

// Nothing for an ordinary object, and for a placeholder whose property is missing or is no string.
std::optional<String> kiv_incomplete_class_name(const Value& object);

}  // namespace kiv
