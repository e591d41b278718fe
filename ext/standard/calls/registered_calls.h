// Functions that a script registers to be called later: at the end of the request, or at every tick.
#pragma once

#include "engine/module/call.h"

namespace kiv {

// Hands the runtime the routines that call them.
void kiv_registered_calls_startup();

// The first argument as a callable: anything but an array is converted to a string.
inline const Value& callback_argument(Call& call) {
    if (!call[0].is_array()) call.string(0);
    return call[0];
}

}  // namespace kiv
