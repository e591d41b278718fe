// Turns runaway recursion into a fatal error.
#pragma once

#include <cstdint>

namespace kiv {

inline constinit std::uintptr_t stack_guard_limit = 0;

// Measures the calling thread's stack.
void vorn_stack_guard_startup();

[[noreturn]] void report_stack_overflow();

// Call this wherever recursion follows script data.
inline void vorn_check_stack() {
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < stack_guard_limit) [[unlikely]] {
        report_stack_overflow();
    }
}

}  // namespace kiv
