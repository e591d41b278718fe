// Steps that the functions which build arrays have in common.
#pragma once

#include <optional>

#include "engine/value/value.h"

namespace kiv {

// Shares an element with `target`. A text key is kept, and an index becomes the next free one.
inline void add_renumbered(Array& target, const Array::Entry& element) {
    if (element.key().is_index()) {
        target.append(element.value);
    } else {
        target.set(element.key(), element.value);
    }
}

// Only an integer or a string names a key here; nothing is converted.
inline std::optional<Key> key_named_by(const Value& value) {
    if (value.is_long()) return Key(value.as_long());
    if (value.is_string()) return Key(value.as_string());
    return std::nullopt;
}

// An empty array with room for `count` elements. A count that no script can mean is a fatal error.
inline Array array_for(size_t count) {
    checked_size(count, sizeof(Array::Entry));
    Array array;
    array.reserve(count);
    return array;
}

}  // namespace kiv
