// The script's own error handler.
#pragma once

#include "engine/core/errors.h"

namespace kiv {

// False while the handler itself runs.
bool vorn_has_error_handler();

// False when the handler could not be called.
bool vorn_run_error_handler(Level level, const String& message, SourceLocation where);

}  // namespace kiv
