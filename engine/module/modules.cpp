#include "engine/module/modules.h"

#include <algorithm>
#include <vector>

#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/core/unit_state.h"
#include "engine/module/functions.h"
#include "engine/module/persistent.h"

namespace kiv {
namespace {

// Each request walks only the modules that have something to do at its start or end, in the order of all.
struct Modules {
    std::vector<const ModuleEntry*> all;
    std::vector<const ModuleEntry*> starting_requests;
    std::vector<const ModuleEntry*> ending_requests;
};

ProcessLocal<Modules> modules;

void vorn_register_module(const ModuleEntry& module) {
    if (vorn_register_functions(module.functions) != Status::ok) {
        vorn_report_error(Level::core_warning, "%s:  Unable to register functions, unable to load",
                          module.name);
    } else if (vorn_find_module(module.name) == nullptr) {
        vorn_mark_functions_without_paths(module.functions_without_paths);
        modules->all.push_back(&module);
        if (module.request_startup != nullptr) modules->starting_requests.push_back(&module);
        if (module.request_shutdown != nullptr) modules->ending_requests.push_back(&module);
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
    return modules->all;
}

void vorn_activate_modules() {
    for (const ModuleEntry* module : modules->starting_requests) {
        if (module->request_startup() == Status::ok) continue;
        vorn_report_error(Level::warning, "request_startup() for %s module failed", module->name);
    }
}

// Each hook has a guard of its own: a script that exits inside one must not keep the later modules from
// putting back what they changed in the process. The persistent objects' hooks come last.
void vorn_deactivate_modules() {
    for (const ModuleEntry* module : modules->ending_requests) vorn_guard(module->request_shutdown);
    vorn_persistent_end_request();
}

void vorn_shutdown_modules() {
    for (const ModuleEntry* module : modules->all) {
        if (module->module_shutdown != nullptr) module->module_shutdown();
    }
}

const ModuleEntry* vorn_find_module(std::string_view name) {
    const auto found = std::ranges::find(modules->all, name, &ModuleEntry::name);
    return found != modules->all.end() ? *found : nullptr;
}

}  // namespace kiv
