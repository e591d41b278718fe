// The engine's life cycle, as the runtime drives it.
#pragma once

#include "engine/core/host.h"

namespace kiv {

inline constexpr std::string_view vorn_version_text = "1.2.0";

constexpr std::string_view vorn_get_version_info() {
    return "Vorn Engine v1.2.0, by the Kiv developers\n";
}

void vorn_startup(const UtilityFunctions& functions);

// Ends the request's resources, the persistent objects and the modules, in that order, then destroys all
// process state. vorn_startup may follow.
void vorn_shutdown();

void vorn_activate();

// Releases the script's global variables, then its resources, and restores the directives.
void vorn_deactivate();

// The very last step of a request: destroys the state of every unit, then sweeps the request's memory.
void vorn_release_request();

}  // namespace kiv
