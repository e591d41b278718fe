// The script functions of the standard module.
#pragma once

#include <span>

#include "engine/module/function_entry.h"

namespace kiv {

extern const std::span<const FunctionEntry> standard_functions;
extern const std::span<const char* const> standard_functions_without_paths;

}  // namespace kiv
