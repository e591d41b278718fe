// Directives that name a file or a folder, such as error_log: which of their values a script may set.
#pragma once

#include <optional>

#include "engine/module/directives.h"
#include "main/files/access.h"

namespace kiv {

// The configuration's values: those of the server and of kiv.ini, the latter also when a script goes back to
// it.
bool kiv_directive_value_is_trusted(std::string_view directive, IniValue value, IniStage stage);

// Any other value must name what the script could open itself. A relative name is fixed now, to the current
// directory or, before the script starts, to the script's, or a later chdir would move it past the checks.
// Gives the name that was checked, or none after a warning.
std::optional<Path> kiv_admit_script_path(std::string_view name, OwnerCheck check);

}  // namespace kiv
