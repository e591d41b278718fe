// The dba module: key/value database files behind one set of functions, their format chosen by handler.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry dba_module;

}  // namespace kiv
