// What the executor knows between two instructions.
//
// A bailout abandons the entries of these stacks. What they held stays alive, as scripts expect of their open
// files during the shutdown functions, until the global variables go, unless the script goes on after the
// bailout (vorn_guard_resuming).
#pragma once

#include <optional>
#include <vector>

#include "engine/executor/fixed_stack.h"
#include "engine/module/functions.h"

namespace kiv {

struct Frame;

// A callee that has been found, while its arguments are evaluated.
struct PendingCall {
    FunctionRecord* function;  // null for a method of an overloaded object
    ValueRef object;           // empty for a plain function
};

// An internal function at work. It is the innermost activity for as long as its frame is the running one.
struct InternalCall {
    const char* name;
    std::span<ValueRef> arguments;
    const Frame* frame;
    const InternalCall* outer;
};

struct ExecutorState {
    Frame* frame = nullptr;  // null when no code runs
    const InternalCall* internal_call = nullptr;

    FixedStack<std::byte, size_t{256} << 20> frames;
    FixedStack<ValueRef, size_t{8} << 20> arguments;  // of pending and running calls, the first one deepest
    FixedStack<PendingCall, size_t{1} << 20> pending_calls;

    // The null that a missing variable reads as and that a new one starts with. It always counts as shared,
    // so that every writer separates from it. This holder itself is never handed to a writer.
    ValueRef uninitialized;

    // What the abandoned entries held, the newest last.
    std::vector<ValueRef> abandoned;

    Long ticks_count = 0;

    // Forgets the arguments and pending calls from these up, and keeps what they held.
    void abandon_calls(ValueRef* first_argument, PendingCall* first_pending);

    // Releases what was abandoned after the first `kept` entries, the newest first.
    void release_abandoned(size_t kept);
};

inline constinit ExecutorState executor;

inline bool is_uninitialized(const Value& value) {
    return &value == executor.uninitialized.get();
}

// The arguments of the innermost running call, looking no further in than `internal_call`. Nothing at the top
// level.
std::optional<std::span<ValueRef>> running_arguments(const InternalCall* internal_call);

}  // namespace kiv
