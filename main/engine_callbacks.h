// The runtime as the engine sees it.
#pragma once

#include "engine/core/host.h"

namespace kiv {

UtilityFunctions kiv_engine_callbacks();

}  // namespace kiv
