// What the executor knows between two instructions.
//
// A bailout abandons the entries of these stacks. What they hold stays alive, as scripts expect of their open
// files during the shutdown functions, until the sweep at the end of the request.
#pragma once

#include <optional>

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

    Long ticks_count = 0;
};

inline constinit ExecutorState executor;

inline bool is_uninitialized(const Value& value) {
    return &value == executor.uninitialized.get();
}

// The arguments of the innermost running call, looking no further in than `internal_call`. Nothing at the top
// level.
std::optional<std::span<ValueRef>> running_arguments(const InternalCall* internal_call);

}  // namespace kiv
