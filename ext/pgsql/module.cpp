// The pgsql module: its directives, constants, information section and life cycle.
#include "ext/pgsql/module.h"

#include "engine/module/constants.h"
#include "engine/module/directives.h"
#include "engine/value/number_text.h"
#include "ext/pgsql/connection.h"
#include "ext/pgsql/functions.h"
#include "ext/pgsql/notices.h"
#include "ext/pgsql/settings.h"
#include "main/info_tables.h"

namespace kiv {
namespace {

Status kiv_pgsql_module_startup(const ModuleEntry& module) {
    PgsqlSettings& settings = *pgsql_settings;
    const Status registered = vorn_register_ini_entries(
        &module, {
                     {"pgsql.allow_persistent", "1", IniAccess::system,
                      vorn_ini_store_bool(settings.allow_persistent), vorn_ini_show_on_off},
                     {"pgsql.max_persistent", "-1", IniAccess::system,
                      vorn_ini_store_int(settings.max_persistent), vorn_ini_show_limit},
                     {"pgsql.max_links", "-1", IniAccess::system, vorn_ini_store_int(settings.max_links),
                      vorn_ini_show_limit},
                     {"pgsql.auto_reset_persistent", "0", IniAccess::system,
                      vorn_ini_store_bool(settings.auto_reset_persistent), vorn_ini_show_on_off},
                 });
    vorn_register_long_constants({
        {"PGSQL_ASSOC", pgsql_assoc},
        {"PGSQL_NUM", pgsql_num},
        {"PGSQL_BOTH", pgsql_both},
        {"PGSQL_CONNECTION_BAD", CONNECTION_BAD},
        {"PGSQL_CONNECTION_OK", CONNECTION_OK},
        {"PGSQL_SEEK_SET", SEEK_SET},
        {"PGSQL_SEEK_CUR", SEEK_CUR},
        {"PGSQL_SEEK_END", SEEK_END},
        {"PGSQL_EMPTY_QUERY", PGRES_EMPTY_QUERY},
        {"PGSQL_COMMAND_OK", PGRES_COMMAND_OK},
        {"PGSQL_TUPLES_OK", PGRES_TUPLES_OK},
        {"PGSQL_COPY_OUT", PGRES_COPY_OUT},
        {"PGSQL_COPY_IN", PGRES_COPY_IN},
        {"PGSQL_BAD_RESPONSE", PGRES_BAD_RESPONSE},
        {"PGSQL_NONFATAL_ERROR", PGRES_NONFATAL_ERROR},
        {"PGSQL_FATAL_ERROR", PGRES_FATAL_ERROR},
    });
    return registered;
}

Status kiv_pgsql_request_startup() {
    pgsql_log_notices();
    pgsql_notices->last.reset();
    return Status::ok;
}

// The trace streams close with the request's resources, while a connection (a persistent one, for the rest of
// the process) would still write to them: so tracing ends first, before the persistent links roll back.
void kiv_pgsql_request_shutdown() {
    if (PgsqlRequest* request = pgsql_request.if_used()) {
        for (const std::shared_ptr<PgsqlConnection>& connection : std::exchange(request->traced, {}))
            connection->untrace();
    }
    pgsql_log_notices();
}

void kiv_pgsql_info(const ModuleEntry& module) {
    kiv_info_table_open();
    kiv_info_header_row({"PostgreSQL Support", "enabled"});
    kiv_info_row({"Active Persistent Links", long_to_text(pgsql_persistent_count())});
    kiv_info_row({"Active Links", long_to_text(pgsql_link_count())});
    kiv_info_table_close();
    kiv_info_module_directives(&module);
}

constexpr FunctionEntry functions[] = {
    // Links, statements and results.
    {"pg_connect", fn_pg_connect},
    {"pg_pconnect", fn_pg_pconnect},
    {"pg_close", fn_pg_close},
};

}  // namespace

const ModuleEntry pgsql_module{
    .name = "pgsql",
    .functions = functions,
    .module_startup = kiv_pgsql_module_startup,
    .request_startup = kiv_pgsql_request_startup,
    .request_shutdown = kiv_pgsql_request_shutdown,
    .info = kiv_pgsql_info,
};

}  // namespace kiv
