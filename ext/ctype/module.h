// Tests for character classes: the ctype_ functions.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry ctype_module;

}  // namespace kiv
