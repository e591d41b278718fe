// Turns runaway recursion into a fatal error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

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

// Runs a step that may recurse through up to `room` bytes that no check sees, such as a C library's own
// recursion over its input: in place while the stack has that much left, or else on a stack of its own, on
// which the checks of script code hold as they do here.
void vorn_with_stack_room(std::size_t room, const std::function<void()>& step);

}  // namespace kiv
