/*
 * Runs the engine's units through process start, request start, request end and process end. The
 * order of the calls matters throughout, because later steps destroy what earlier ones may still
 * use.
 */
#include "engine/core/engine.h"

#include "engine/builtins/builtins.h"
#include "engine/compiler/kept_code.h"
#include "engine/core/bailout.h"
#include "engine/core/stack_guard.h"
#include "engine/core/unit_state.h"
#include "engine/executor/execution.h"
#include "engine/module/classes.h"
#include "engine/module/constants.h"
#include "engine/module/directives.h"
#include "engine/module/modules.h"
#include "engine/module/persistent.h"
#include "engine/module/resources.h"

namespace kiv {

void vorn_startup(const UtilityFunctions& functions) {
    host = functions;
    // Set afresh, so that a start after a shutdown keeps no setting of the run before.
    engine_settings = {};
    vorn_stack_guard_startup();
    vorn_register_standard_class();
    vorn_register_standard_constants();
    vorn_register_builtin_functions();
}

// The request's resources go first, so that none of them keeps a persistent object past its module's end.
void vorn_shutdown() {
    vorn_resource_list_free();
    vorn_persistent_list_free();
    vorn_shutdown_modules();
    vorn_release_request();
    UnitStateLink::destroy_all(Lifetime::process);
}

void vorn_activate() {
    vorn_executor_activate();
}

void vorn_deactivate() {
    // Each guarded step may bail out without keeping the later ones from running.
    vorn_guard(vorn_executor_deactivate);
    vorn_resource_list_free();
    vorn_guard(vorn_ini_deactivate);
}

void vorn_release_request() {
    // The units' state goes while the request's memory is still there, since it may hold some of
    // it.
    UnitStateLink::destroy_all(Lifetime::request);
    vorn_release_request_memory();
    vorn_kept_code_request_swept();
}

}  // namespace kiv
