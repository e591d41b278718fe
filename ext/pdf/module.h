// Writing PDF documents through the kit in kit/.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry pdf_module;

}  // namespace kiv
