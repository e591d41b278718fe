// The gd module: palette images, drawn on and written in the common formats, with bitmap, TrueType and Type 1
// text.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry gd_module;

}  // namespace kiv
