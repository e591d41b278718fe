// The modules that every server starts.
#pragma once

#include <span>

#include "engine/module/modules.h"

namespace kiv {

// In the order of start-up, which scripts can see.
std::span<const ModuleEntry* const> kiv_builtin_modules();

}  // namespace kiv
