// Running script files by name, for the runtime.
#pragma once

#include <span>

#include "engine/core/types.h"
#include "platform/path.h"

namespace kiv {

// Whether a file that cannot be opened or compiled keeps the later ones from running.
enum class ScriptKind { include, require };

// Runs each file in the active scope. One that cannot be opened gives the warning of a failed include.
Status vorn_run_scripts(ScriptKind kind, std::span<const Path> names);

}  // namespace kiv
