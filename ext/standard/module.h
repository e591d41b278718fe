// The standard module, which carries most of the script library.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry standard_module;

}  // namespace kiv
