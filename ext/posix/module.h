// The posix module: processes, users and groups as the operating system knows them.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry posix_module;

}  // namespace kiv
