// Taking the first argument of an array function, or warning about it in one of the several wordings.
#pragma once

#include "engine/module/call.h"

namespace kiv {

enum class Complaint {
    argument_has_to_be,
    argument_should_be,
    expects_argument_1,
    expects_first_argument,
    first_needs_to_be,
    first_should_be,
    the_argument_needs_to_be,
    the_argument_should_be,
    wrong_datatype,
};

void complain(const Call& call, Complaint complaint);

// Empty after the warning.
inline ArrayRef first_array(const Call& call, Complaint complaint) {
    if (call[0].is_array()) return call[0].hold_table();
    complain(call, complaint);
    return {};
}

// The same for an array that is to be changed.
inline ArrayRef first_array_to_change(const Call& call, Complaint complaint) {
    call.writable(0);
    return first_array(call, complaint);
}

// The elements of an array or the properties of an object. Empty after the warning.
inline ArrayRef first_table(const Call& call) {
    return call[0].is_object() ? call[0].hold_table() : first_array(call, Complaint::wrong_datatype);
}

inline ArrayRef first_table_to_change(const Call& call) {
    call.writable(0);
    return first_table(call);
}

}  // namespace kiv
