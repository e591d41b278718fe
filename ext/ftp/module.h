// The ftp module: an FTP client for scripts.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry ftp_module;

}  // namespace kiv
