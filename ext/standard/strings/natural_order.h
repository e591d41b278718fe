// The order in which "img2" comes before "img10".
#pragma once

#include <string_view>

#include "engine/core/types.h"

namespace kiv {

// -1, 0 or 1; but when either text is empty, the difference of the lengths.
Long kiv_natural_compare(std::string_view a, std::string_view b, bool fold_case);

}  // namespace kiv
