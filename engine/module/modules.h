// Modules: a table of functions, and hooks into the life of the process and of each request.
#pragma once

#include <span>
#include <string_view>

#include "engine/core/types.h"
#include "engine/module/function_entry.h"

namespace kiv {

// Any hook may be missing. State needs none: see RequestLocal and ProcessLocal.
struct ModuleEntry {
    const char* name;
    std::span<const FunctionEntry> functions = {};
    Status (*module_startup)(const ModuleEntry& module) = nullptr;
    void (*module_shutdown)() = nullptr;
    Status (*request_startup)() = nullptr;
    void (*request_shutdown)() = nullptr;
    void (*info)(const ModuleEntry& module) = nullptr;
    const char* version = nullptr;
    // Those of its functions that neither name files nor start programs, so that the working directory cannot
    // matter to them.
    std::span<const char* const> functions_without_paths = {};
};

// Fails only when the module's own start-up does. The record must live as long as the process.
Status vorn_startup_module(const ModuleEntry& module);

// All of these go by the order of start-up.
std::span<const ModuleEntry* const> vorn_modules();
// A module whose request start-up fails is warned of, and the request goes on with the others.
void vorn_activate_modules();
void vorn_deactivate_modules();
void vorn_shutdown_modules();

const ModuleEntry* vorn_find_module(std::string_view name);

}  // namespace kiv
