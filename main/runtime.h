// Starting and stopping the runtime, with the engine below it and the modules above it.
#pragma once

#include <cstdint>
#include <span>

#include "engine/core/unit_state.h"
#include "engine/module/modules.h"
#include "engine/value/string.h"
#include "main/server_api/server_module.h"

namespace kiv {

// Does nothing while the runtime is up. The server's own module, if it has one, starts last.
Status kiv_runtime_startup(ServerModule& server, std::span<const ModuleEntry* const> builtin_modules,
                           const ModuleEntry* own_module = nullptr);

// Does nothing unless the runtime is up. kiv_runtime_startup may follow.
void kiv_runtime_shutdown();

bool kiv_runtime_is_initialized();

// What the runtime needs of the modules, which fill these in as they start.
struct RuntimeHooks {
    void (*run_shutdown_functions)() = nullptr;
    void (*print_credits_page)() = nullptr;
    // Safe mode's tag on the realms that a WWW-Authenticate value names: "-uid" behind each of them.
    String (*tag_realms)(const String& challenge, std::int64_t uid) = nullptr;
};

inline constinit ProcessLocal<RuntimeHooks> runtime_hooks;

}  // namespace kiv
