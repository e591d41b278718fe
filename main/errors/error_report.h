// What becomes of an error that no script handler takes: it is logged, displayed, and may end the script.
#pragma once

#include "engine/core/errors.h"

namespace kiv {

void kiv_error_report(Level level, SourceLocation where, const String& message);

// False when kiv_error_report would do nothing.
bool kiv_error_has_effect(Level level);

}  // namespace kiv
