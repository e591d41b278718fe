// The script's own error handler.
#pragma once

#include "engine/core/errors.h"
#include "engine/value/string.h"

namespace kiv {

// False while the handler itself runs.
bool vorn_has_error_handler();

// False when the handler could not be called.
bool vorn_run_error_handler(Level level, const String& message, SourceLocation where);

// Installs the function of that name, or no handler for the empty name, and gives the name that it replaces.
String vorn_push_error_handler(String name);
void vorn_pop_error_handler();
void vorn_clear_error_handlers();

}  // namespace kiv
