// Trimming and padding the ends of a string.
#pragma once

#include "engine/core/types.h"

namespace kiv {

enum PadType : Long { pad_left = 0, pad_right = 1, pad_both = 2 };

}  // namespace kiv
