// The generators that other units draw on. Each seeds itself from the kernel at its first use in a request,
// and a seed that a script sets lasts until its request ends.
#pragma once

#include "engine/core/types.h"

namespace kiv {

inline constexpr Long kiv_rand_max = 32767;

// 0 to kiv_rand_max. Every bit is good, the lowest too.
Long kiv_rand();

// Strictly between 0 and 1. No script can seed this one.
double kiv_combined_lcg();

}  // namespace kiv
