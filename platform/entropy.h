// Unpredictable numbers from the kernel.
#pragma once

#include <cstdint>

namespace kiv {

std::uint64_t system_random();

}  // namespace kiv
