// The session module: variables that last from one request of a visitor to the next.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry session_module;

}  // namespace kiv
