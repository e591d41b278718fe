// The script functions that belong to the engine and to no module.
#pragma once

namespace kiv {

void vorn_register_builtin_functions();

}  // namespace kiv
