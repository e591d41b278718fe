// The native callbacks that the engine's tick instruction runs.
#pragma once

#include "engine/core/types.h"

namespace kiv {

using TickCallback = void (*)(Long interval);

// A callback stays, also across requests, until it is removed as often as it was added.
void kiv_tick_callback_add(TickCallback callback);
void kiv_tick_callback_remove(TickCallback callback);

void kiv_tick_run_all(Long interval);

}  // namespace kiv
