// The exif module: EXIF data and thumbnails of JPEG and TIFF files.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry exif_module;

}  // namespace kiv
