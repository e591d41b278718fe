#include "engine/module/modules.h"

#include <algorithm>

#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/core/unit_state.h"
#include "engine/module/functions.h"
#include "engine/module/persistent.h"

namespace kiv {
namespace {

ProcessLocal<std::vector<const ModuleEntry*>> modules;

void vorn_register_module(const ModuleEntry& module) {
    if (vorn_register_functions(module.functions) != Status::ok) {
        vorn_report_error(Level::core_warning, "%s:  Unable to register functions, unable to load",
                          module.name);
    } else if (vorn_find_module(module.name) == nullptr) {
        modules->push_back(&module);
    }
}

}  // namespace

Status vorn_startup_module(const ModuleEntry& module) {
    if (module.module_startup != nullptr && module.module_startup(module) != Status::ok) {
        vorn_report_error(Level::core_error, "Unable to start %s module", module.name);
        return Status::failed;
    }
    vorn_register_module(module);
    return Status::ok;
}

std::span<const ModuleEntry* const> vorn_modules() {
    return *modules;
}

void vorn_activate_modules() {
    for (const ModuleEntry* module : *modules) {
        if (module->request_startup == nullptr || module->request_startup() == Status::ok) continue;
        vorn_report_error(Level::warning, "request_startup() for %s module failed", module->name);
    }
}

// Each hook has a guard of its own: a script that exits inside one must not keep the later modules from
// putting back what they changed in the process. The persistent objects' hooks come last.
void vorn_deactivate_modules() {
    for (const ModuleEntry* module : *modules) {
        if (module->request_shutdown != nullptr) vorn_guard(module->request_shutdown);
    }
    vorn_persistent_end_request();
}

void vorn_shutdown_modules() {
    for (const ModuleEntry* module : *modules) {
        if (module->module_shutdown != nullptr) module->module_shutdown();
    }
}

const ModuleEntry* vorn_find_module(std::string_view name) {
    const auto found = std::ranges::find(*modules, name, &ModuleEntry::name);
    return found != modules->end() ? *found : nullptr;
}

}  // namespace kiv
