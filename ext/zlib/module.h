// Compressed files, strings and responses: the gz functions.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry zlib_module;

}  // namespace kiv
