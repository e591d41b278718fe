// Running a step on a stack of its own, for C libraries whose recursion follows their input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kiv {

// Runs `step` on a fresh stack of `size` bytes, which costs memory only where it is written, and returns once
// it has ended. An exception that leaves the step is thrown again on the caller's stack. False, without
// running the step, when the system refuses the address space. The step learns the lowest address it may use.
bool run_on_own_stack(std::size_t size, const std::function<void(std::uintptr_t lowest)>& step);

}  // namespace kiv
