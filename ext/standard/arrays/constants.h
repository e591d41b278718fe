// The flags that scripts pass to the array functions.
#pragma once

#include "engine/core/types.h"

namespace kiv {

enum ExtractType : Long {
    extract_overwrite,
    extract_skip,
    extract_prefix_same,
    extract_prefix_all,
    extract_prefix_invalid,
    extract_prefix_if_exists,
    extract_if_exists,
};

enum SortFlag : Long { sort_regular, sort_numeric, sort_string, sort_descending, sort_ascending };

enum KeyCase : Long { case_lower, case_upper };

enum CountMode : Long { count_normal, count_recursive };

void kiv_array_startup();

}  // namespace kiv
