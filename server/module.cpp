// The module record that Apache loads, and the runtime's life within the server's.
#include "ext/builtin_modules.h"
#include "main/core_settings.h"
#include "main/runtime.h"
#include "main/version.h"
#include "platform/deferred_library.h"
#include "server/body_length.h"
#include "server/directory_settings.h"
#include "server/handlers.h"
#include "server/script_module.h"
#include "server/served_request.h"

namespace kiv {
namespace {

int refuse_threads(apr_pool_t* /*configuration*/, apr_pool_t* /*log*/, apr_pool_t* /*temporary*/,
                   server_rec* /*server*/) {
    int threaded = AP_MPMQ_NOT_SUPPORTED;
    ap_mpm_query(AP_MPMQ_IS_THREADED, &threaded);
    if (threaded == AP_MPMQ_NOT_SUPPORTED) return OK;
    ap_log_error(APLOG_MARK, APLOG_STARTUP | APLOG_CRIT, 0, nullptr,
                 "Kiv cannot run under the threaded MPM \"%s\": a script owns its whole process. "
                 "Load mpm_prefork_module instead.",
                 ap_show_mpm());
    return HTTP_INTERNAL_SERVER_ERROR;
}

// A process that is told to stop gets here from its signal handler, perhaps in the middle of a script.
apr_status_t shut_runtime_down(void* /*unused*/) {
    if (served_request == nullptr) vorn_guard(kiv_runtime_shutdown);
    return APR_SUCCESS;
}

void shut_down_with(apr_pool_t* pool) {
    apr_pool_cleanup_register(pool, nullptr, shut_runtime_down, apr_pool_cleanup_null);
}

// Runs in the parent process after each reading of the configuration: twice at the start, and at every
// restart. The first reading at the start only checks the configuration, so the runtime waits for the one
// that will serve, and tells the mistakes in kiv.ini once. The libraries of the modules are loaded here, so
// that the children share them and none of them pays for the load.
int kiv_apache_module_init(apr_pool_t* configuration, apr_pool_t* /*log*/, apr_pool_t* /*temporary*/,
                           server_rec* /*server*/) {
    kiv_apache_find_filters();
    if (ap_state_query(AP_SQ_MAIN_STATE) == AP_SQ_MS_CREATE_PRE_CONFIG) return OK;
    shut_down_with(configuration);
    Status status = Status::failed;
    vorn_guard(
        [&] { status = kiv_runtime_startup(kiv_apache_server(), kiv_builtin_modules(), &apache_module); });
    if (status != Status::ok) return HTTP_INTERNAL_SERVER_ERROR;
    load_deferred_libraries();
    if (core_settings->expose_kiv)
        ap_add_version_component(configuration, apr_psprintf(configuration, "Kiv/%s", kiv_version));
    return OK;
}

void kiv_apache_child_init(apr_pool_t* process, server_rec* /*server*/) {
    install_interrupt_signal();
    shut_down_with(process);
}

void register_hooks(apr_pool_t* /*pool*/) {
    ap_hook_check_config(refuse_threads, nullptr, nullptr, APR_HOOK_MIDDLE);
    ap_hook_post_config(kiv_apache_module_init, nullptr, nullptr, APR_HOOK_MIDDLE);
    ap_hook_child_init(kiv_apache_child_init, nullptr, nullptr, APR_HOOK_MIDDLE);
    ap_hook_handler(kiv_apache_handler, nullptr, nullptr, APR_HOOK_MIDDLE);
    kiv_apache_register_body_length_filter();
    BodyWrites::register_filter();
}

}  // namespace
}  // namespace kiv

// STANDARD20_MODULE_STUFF is spelt out, since it would name the module after this file.
module_struct kiv4_module = {
    .version = MODULE_MAGIC_NUMBER_MAJOR,
    .minor_version = MODULE_MAGIC_NUMBER_MINOR,
    .module_index = -1,
    .name = "mod_kiv4.c",
    .magic = MODULE_MAGIC_COOKIE,
    .create_dir_config = kiv::kiv_apache_create_directory_config,
    .merge_dir_config = kiv::kiv_apache_merge_directory_config,
    .cmds = kiv::kiv_apache_commands,
    .register_hooks = kiv::register_hooks,
};
