// Finding an element or a property, for the steps that read one and those that store one.
#pragma once

#include "engine/optimizer/reader.h"

namespace kiv {

// A table that can be used as the fetch would use it, with nothing to convert and no class taking over.
template <FetchKind kind>
[[gnu::always_inline]] inline bool is_ordinary_container(const Value& value) {
    if (kind == FetchKind::element) return value.is_array();
    if (!value.is_object()) return false;
    const OverloadHandlers& handlers = value.object_class().handlers;
    return handlers.property_get == nullptr && handlers.property_set == nullptr;
}

inline bool is_ordinary_access(FetchKind kind, const Value& container, const Value& key) {
    if (kind == FetchKind::property)
        return is_ordinary_container<FetchKind::property>(container) && key.is_string();
    return container.is_array() && (key.is_long() || key.is_string() || key.is_double());
}

// Apart, so that the steps that look an integer up save no registers for the walk.
ValueRef* find_text(const Array& table, const Value& key);

// Null says nothing about a key that is a constant: the element may still be there, under an equal text or as
// an index. A constant is looked for by its buffer alone, which find_thoroughly makes that of the key it
// matched; any other string is looked for in full, in one walk of its chain.
template <FetchKind kind, From key_from>
[[gnu::always_inline]] inline ValueRef* find_quickly(const Array& table, const Value& key) {
    if (kind == FetchKind::element && key.is_long()) return table.find(key.as_long());
    if (!key.is_string()) return nullptr;
    if (key_from == From::constant) return table.find_by_buffer(key.string_buffer());
    return find_text(table, key);
}

// For a key of an ordinary access. A constant key takes on the buffer of the key that it matched, so that the
// quick look-up finds it from then on; no script can tell one buffer from another.
ValueRef* find_thoroughly(const Array& table, const Value& key, const Source& source);

// Adds an element for a key of an ordinary access.
ValueRef& add_member(Array& table, const Value& key, ValueRef element);

}  // namespace kiv
