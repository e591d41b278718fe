// The key that a Value stands for between square brackets.
#pragma once

#include <optional>

#include "engine/value/number_text.h"
#include "engine/value/value.h"

namespace kiv {

// Nothing for an array or an object.
inline std::optional<Key> element_key(const Value& value) {
    switch (value.type()) {
        case Type::null: return Key("");
        case Type::string: return Key(value.as_string());
        case Type::real: return Key(double_to_long(value.as_double()));
        case Type::integer:
        case Type::boolean:
        case Type::resource: return Key(value.as_long());
        default: return std::nullopt;
    }
}

}  // namespace kiv
