// The process's environment, which a script may change until the end of its request.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

void kiv_environment_startup(const ModuleEntry& module);

}  // namespace kiv
