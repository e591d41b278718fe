// Assertions, and the settings that say what a failed one does.
#pragma once

namespace kiv {

struct ModuleEntry;

// Registers the directives and the constants.
void kiv_assert_startup(const ModuleEntry& module);

}  // namespace kiv
