// Event-driven XML parsing, and conversion to and from UTF-8.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry xml_module;

}  // namespace kiv
