// What the name of a constant stands for in code.
#pragma once

#include "engine/value/value.h"

namespace kiv {

// An undefined constant is its own name, after a notice.
Value value_of_constant(const String& name);

// A copy of a literal in which the names of constants are replaced, keys included.
Value resolve_literal(const Value& literal);

inline bool is_unresolved(const Value& value) {
    return value.type() >= Type::constant;
}

}  // namespace kiv
