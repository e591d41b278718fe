#include "ext/standard/programs/dynamic_loading.h"

#include "engine/module/call.h"
#include "ext/standard/programs/functions.h"
#include "main/config/config_table.h"
#include "main/core_settings.h"
#include "main/output/output.h"

namespace kiv {

void kiv_dl_info() {
    kiv_output_write("Dynamic Library support not available<br />.\n");
}

void fn_dl(Call& call) {
    if (!call.expect_args(1)) return;
    const String name = call.string(0);
    if (!core_settings->enable_dl) vorn_fatal_error("Dynamically loaded extentions aren't enabled.");
    if (core_settings->safe_mode) {
        vorn_fatal_error("Dynamically loaded extensions aren't allowed when running in SAFE MODE.");
    }
    kiv_dl_unsupported(name.c_str());
    call.returns(false);
}

}  // namespace kiv
