// The native callbacks that the engine's tick instruction runs.
#pragma once

#include "engine/core/types.h"

namespace kiv {

using TickCallback = void (*)(Long interval);

// For start-up: a callback stays until the engine ends.
void kiv_tick_callback_add(TickCallback callback);

void kiv_tick_run_all(Long interval);

}  // namespace kiv
