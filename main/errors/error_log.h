// The error log: the file named by `error_log`, else the server's log.
#pragma once

#include <string_view>

#include "engine/module/directives.h"

namespace kiv {

// The message ends at its first NUL.
void kiv_log_error_line(std::string_view message);

// The handler of `error_log`. A script may name only a file that it could open itself.
Status kiv_error_log_on_change(IniValue value, IniStage stage);

// Holds a value from a per-directory file to the same rule, which is possible only once the request is known.
void kiv_error_log_activate();

}  // namespace kiv
