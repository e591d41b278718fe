#include "engine/core/stack_guard.h"

#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/core/memory.h"
#include "platform/own_stack.h"
#include "platform/stack.h"

namespace kiv {
namespace {

// Kept for the code that runs between two checks, C libraries included.
constexpr std::uintptr_t unchecked_room = 256 << 10;

// Lent to the report of an overflow, which may run an output handler.
constexpr std::uintptr_t report_room = 128 << 10;

// What a stack of its own has beyond the room asked for, for the script code that the step calls back: as
// much as a thread usually gets. Only the pages written cost memory.
constexpr std::size_t room_for_callbacks = 8 << 20;

constinit bool reporting = false;

}  // namespace

void vorn_stack_guard_startup() {
    stack_guard_limit = native_stack_end() + unchecked_room + report_room;
}

void report_stack_overflow() {
    if (reporting) vorn_bailout();
    const ScopedChange once(reporting, true);
    const ScopedChange lent(stack_guard_limit, stack_guard_limit - report_room);
    vorn_fatal_error("Nesting level too deep - the stack is exhausted");
}

void vorn_with_stack_room(std::size_t room, const std::function<void()>& step) {
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here > stack_guard_limit && here - stack_guard_limit >= room) return step();
    const std::size_t size = room + room_for_callbacks + unchecked_room + report_room;
    const bool ran = run_on_own_stack(size, [&](std::uintptr_t lowest) {
        const ScopedChange limit(stack_guard_limit, lowest + unchecked_room + report_room);
        step();
    });
    if (!ran) vorn_out_of_memory("mmap", size);
}

}  // namespace kiv
