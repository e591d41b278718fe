#include "main/request/request_cycle.h"

#include <array>
#include <span>
#include <string>

#include "engine/compiler/kept_code.h"
#include "engine/core/bailout.h"
#include "engine/core/engine.h"
#include "engine/executor/execution.h"
#include "engine/executor/run_scripts.h"
#include "engine/module/modules.h"
#include "main/core_settings.h"
#include "main/errors/error_log.h"
#include "main/output/buffering.h"
#include "main/output/output.h"
#include "main/request/request_arrays.h"
#include "main/request/special_queries.h"
#include "main/request/working_directory.h"
#include "main/runtime.h"
#include "main/server_api/request_body.h"
#include "main/server_api/response_headers.h"
#include "main/uploads/uploaded_files.h"
#include "main/version.h"
#include "platform/path_resolver.h"

namespace kiv {
namespace {

void start_configured_buffering() {
    const CoreSettings& settings = *core_settings;
    if (!settings.output_handler.empty()) {
        kiv_output_buffer_start(settings.output_handler);
    } else if (settings.output_buffering != 0) {
        // 1 is what the configuration file makes of "On".
        kiv_output_buffer_start({}, settings.output_buffering > 1 ? settings.output_buffering : 0);
    } else if (settings.implicit_flush) {
        kiv_output_set_implicit_flush(true);
    }
}

// The same for every response, so made once.
const char* powered_by_value() {
    static const std::string value = std::string("Kiv/") + kiv_version;
    return value.c_str();
}

void activate() {
    vorn_activate();
    request_state->active = true;
    kiv_error_log_activate();
    kiv_post_activate();
    if (core_settings->expose_kiv) kiv_response_field_add("X-Powered-By", powered_by_value());
    start_configured_buffering();
    kiv_register_request_arrays();
    vorn_activate_modules();
    request_state->modules_activated = true;
}

bool run_scripts() {
    request_state->during_request_startup = false;
    const std::string_view primary = request_state->info.translated_path;
    const ScopeExit change_back(kiv_restore_directory);
    // Named before any of them runs, since a script may change the settings.
    const CoreSettings& settings = *core_settings;
    // The script's directory waits until something could tell where the process stands, unless the files
    // around the script, the checks of the base directories (which may name ".") or a relative name of the
    // script need it at once.
    const bool alone = settings.auto_prepend_file.empty() && settings.auto_append_file.empty();
    const bool unchecked = settings.open_basedir.empty() && !settings.safe_mode;
    const bool absolute = primary.starts_with('/');
    kiv_enter_script_directory(directory_part(primary),
                               alone && unchecked && absolute ? Entry::when_it_matters : Entry::now);
    std::array<Path, 3> scripts;
    size_t count = 0;
    if (!settings.auto_prepend_file.empty()) scripts[count++] = Path(settings.auto_prepend_file);
    scripts[count++] = Path(primary);
    if (!settings.auto_append_file.empty()) scripts[count++] = Path(settings.auto_append_file);
    return vorn_run_scripts(ScriptKind::require, std::span(scripts).first(count)) == Status::ok;
}

// Each bailout costs a level or its handler, so this comes to an end.
void end_output_buffers() {
    const Delivery delivery = request_state->info.header_only() ? Delivery::discard : Delivery::send;
    while (!kiv_output_buffers().empty()) vorn_guard_resuming([&] { kiv_output_buffer_end_all(delivery); });
}

void deactivate_modules() {
    if (const auto run_shutdown_functions = runtime_hooks->run_shutdown_functions)
        vorn_guard(run_shutdown_functions);
    end_output_buffers();
    vorn_deactivate_modules();
}

}  // namespace

Status kiv_request_begin(const RequestInfo& info) {
    vorn_kept_code_close_file();  // which a server may leave open after its response
    *request_state = {.info = info, .during_request_startup = true};
    kiv_response_headers().response_code = info.response_code;
    kiv_output_request_init();
    return vorn_guard(activate) ? Status::ok : Status::failed;
}

bool kiv_run_primary_script() {
    bool completed = false;
    vorn_guard([&] { completed = !kiv_special_query_page() && run_scripts(); });
    return completed;
}

// Shutdown functions run after the buffers have been sent, and so can add no headers.
void kiv_request_end() {
    end_output_buffers();
    vorn_guard(kiv_response_headers_send);
    if (request_state->modules_activated) deactivate_modules();

    kiv_output_buffer_drop_all();
    kiv_release_request_arrays();
    request_state->active = false;
    vorn_deactivate();
    kiv_restore_directory();
    kiv_upload_files_delete();
    vorn_release_request();
}

}  // namespace kiv
