// The extent of the native stack.
#pragma once

#include <cstdint>

namespace kiv {

// The lowest address down to which the calling thread's stack may grow.
std::uintptr_t native_stack_end();

}  // namespace kiv
