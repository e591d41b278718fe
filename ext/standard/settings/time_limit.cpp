// The script's time limit, which is recorded but ends nothing: only the server's time-out does.
#include "engine/module/call.h"
#include "engine/module/directives.h"
#include "ext/standard/settings/functions.h"
#include "main/core_settings.h"

namespace kiv {

void fn_set_time_limit(Call& call) {
    if (core_settings->safe_mode) return call.fail("Cannot set time limit in safe mode");
    if (!call.expect_args(1)) return;
    vorn_ini_alter("max_execution_time", call.string(0), IniAccess::script, IniStage::runtime);
}

}  // namespace kiv
