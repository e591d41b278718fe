// The odbc module: links to data sources through the driver manager, statements and their results.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry odbc_module;

}  // namespace kiv
