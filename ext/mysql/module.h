// The mysql module: links to MySQL servers, statements and their results.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry mysql_module;

}  // namespace kiv
