// Reading the elements of an array argument as strings.
//
// To a script it is as if each element were converted in place in a copy of the array: one that is a
// reference changes for all its holders, and a nested array gives its notice only the first time. For most
// arrays neither can happen, and these are not copied.
#pragma once

#include "engine/value/conversions.h"

namespace kiv {

inline bool conversion_shows(const Value& element) {
    return element.is_ref() || element.has_table();
}

// The table whose slots element_string may be given.
inline ArrayRef table_to_convert(const Value& array) {
    bool needs_copy = array.is_ref();
    for (const auto* entry = array.table().first(); entry != nullptr && !needs_copy;
         entry = Array::after(*entry)) {
        needs_copy = conversion_shows(*entry->value);
    }
    return needs_copy ? ArrayRef(array.table().copy()) : array.hold_table();
}

inline String element_string(ValueRef& slot) {
    return conversion_shows(*slot) ? vorn_value_to_string(vorn_separate_value(slot)) : slot->to_string();
}

}  // namespace kiv
