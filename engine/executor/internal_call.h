// Calling a function that a module provides.
#pragma once

#include "engine/core/host.h"
#include "engine/executor/state.h"
#include "engine/module/call.h"

namespace kiv {

// The arguments lie on top of the executor's stack, and stay there.
inline Value call_internal(const FunctionRecord& function, std::span<ValueRef> arguments, Value* object,
                           bool result_used) {
    const InternalCall running{function.name, arguments, executor.frame, executor.internal_call};
    const ScopedChange innermost(executor.internal_call, &running);
    if (function.names_paths) vorn_settle_process();
    Call call(function.name, arguments, object, result_used);
    function.handler(call);
    // An interrupt ends any wait early, and the script must not act on the result.
    vorn_poll_interrupt();
    return call.take_result();
}

}  // namespace kiv
