/*
 * Gives scripts the names of the flags for the array functions, bound to the same enumerators that
 * the C++ code compares with.
 */
#include "ext/standard/arrays/constants.h"

#include "engine/module/constants.h"

namespace kiv {

// The values follow from the order of the enumerators: SORT_REGULAR is 0 and SORT_ASC is 4.
// Inserting one in the middle would change the numbers that scripts see.
void kiv_array_startup() {
    vorn_register_long_constants({
        {"EXTR_OVERWRITE", extract_overwrite},
        {"EXTR_SKIP", extract_skip},
        {"EXTR_PREFIX_SAME", extract_prefix_same},
        {"EXTR_PREFIX_ALL", extract_prefix_all},
        {"EXTR_PREFIX_INVALID", extract_prefix_invalid},
        {"EXTR_PREFIX_IF_EXISTS", extract_prefix_if_exists},
        {"EXTR_IF_EXISTS", extract_if_exists},
        {"SORT_ASC", sort_ascending},
        {"SORT_DESC", sort_descending},
        {"SORT_REGULAR", sort_regular},
        {"SORT_NUMERIC", sort_numeric},
        {"SORT_STRING", sort_string},
        {"CASE_LOWER", case_lower},
        {"CASE_UPPER", case_upper},
        {"COUNT_NORMAL", count_normal},
        {"COUNT_RECURSIVE", count_recursive},
    });
}

}  // namespace kiv
