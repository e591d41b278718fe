// Calling a function that a module provides.
#pragma once

#include "engine/executor/state.h"
#include "engine/module/call.h"

namespace kiv {

// The arguments lie on top of the executor's stack, and stay there.
inline Value call_internal(const FunctionRecord& function, std::span<ValueRef> arguments, Value* object,
                           bool result_used) {
    vorn_poll_interrupt();
    const InternalCall running{function.name, arguments, executor.frame, executor.internal_call};
    const ScopedChange innermost(executor.internal_call, &running);
    Call call(function.name, arguments, object, result_used);
    function.handler(call);
    return call.take_result();
}

}  // namespace kiv
