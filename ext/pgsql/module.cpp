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

// Hands each directive a field of the settings to store into, so link code such as
// refuse_beyond_limits() reads plain values and never parses directive text. The directives are
// registered under this module's entry, the one kiv_pgsql_info() later passes on to print them.
Status kiv_pgsql_module_startup(const ModuleEntry& module) {
    PgsqlSettings& settings = *pgsql_settings;
    // With allow_persistent off, pg_pconnect takes the path of pg_connect and makes a link for the
    // request only. A new persistent link has to pass both limits, max_links first. With
    // auto_reset_persistent at its default "0", revive() sends no probe and resets a link only
    // when libpq already knows it to be bad.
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
    // The connection constants are libpq's own enum values, because fn_pg_connection_status()
    // returns PQstatus() as a bare number: a script's comparison with PGSQL_CONNECTION_OK holds
    // only while the two stay equal.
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
    // Only the directives decide the outcome; the constants are registered even when that status
    // is a failure.
    return registered;
}

// Notices recorded since the last log call, such as those of links closed at the end of the
// previous request, are written out first. Forgetting the last notice then makes pg_last_notice
// return false until a new one arrives.
Status kiv_pgsql_request_startup() {
    pgsql_log_notices();
    if (PgsqlNotices* notices = pgsql_notices.if_used()) notices->last.reset();
    return Status::ok;
}

// The trace streams close with the request's resources, while a connection (a persistent one, for the rest of
// the process) would still write to them: so tracing ends first, before the persistent links roll back.
void kiv_pgsql_request_shutdown() {
    // Null when nothing in the process has used this state, and then there is no trace to end.
    if (PgsqlRequest* request = pgsql_request.if_used()) {
        // The exchange leaves the stored list empty for the next request, while the temporary
        // keeps every connection alive until the loop is over. fn_pg_trace() adds an entry per
        // successful call and fn_pg_untrace() removes none: two traces and one untrace on a link
        // leave two entries, so untrace() must bear being called on a connection that no longer
        // traces.
        for (const std::shared_ptr<PgsqlConnection>& connection : std::exchange(request->traced, {}))
            connection->untrace();
    }
    // Links that close after this point can still record notices, which then wait for the next
    // call, at the latest the one in the next request's startup.
    pgsql_log_notices();
}

void kiv_pgsql_info(const ModuleEntry& module) {
    kiv_info_table_open();
    kiv_info_header_row({"PostgreSQL Support", "enabled"});
    kiv_info_row({"Active Persistent Links", long_to_text(pgsql_persistent_count())});
    // This total includes the persistent links of the row above: with 2 of those and an OpenLink
    // count of 3, the rows show 2 and 5.
    kiv_info_row({"Active Links", long_to_text(pgsql_link_count())});
    kiv_info_table_close();
    kiv_info_module_directives(&module);
}

// Maps script names to handlers; several handlers have two names, as fn_pg_query has pg_query and
// pg_exec. An entry carries no argument count, so a handler must check its own, as fn_pg_close()
// does with expect_args(0, 1).
constexpr FunctionEntry functions[] = {
    // Links, statements and results.
    {"pg_connect", fn_pg_connect},
    {"pg_pconnect", fn_pg_pconnect},
    {"pg_close", fn_pg_close},
    {"pg_dbname", fn_pg_dbname},
    {"pg_last_error", fn_pg_last_error},
    {"pg_errormessage", fn_pg_last_error},
    {"pg_options", fn_pg_options},
    {"pg_port", fn_pg_port},
    {"pg_tty", fn_pg_tty},
    {"pg_host", fn_pg_host},
    {"pg_last_notice", fn_pg_last_notice},
    {"pg_connection_status", fn_pg_connection_status},
    {"pg_connection_reset", fn_pg_connection_reset},
    {"pg_trace", fn_pg_trace},
    {"pg_untrace", fn_pg_untrace},
    {"pg_client_encoding", fn_pg_client_encoding},
    {"pg_clientencoding", fn_pg_client_encoding},
    {"pg_set_client_encoding", fn_pg_set_client_encoding},
    {"pg_setclientencoding", fn_pg_set_client_encoding},
    {"pg_query", fn_pg_query},
    {"pg_exec", fn_pg_query},
    {"pg_num_rows", fn_pg_num_rows},
    {"pg_numrows", fn_pg_num_rows},
    {"pg_num_fields", fn_pg_num_fields},
    {"pg_numfields", fn_pg_num_fields},
    {"pg_affected_rows", fn_pg_affected_rows},
    {"pg_cmdtuples", fn_pg_affected_rows},
    {"pg_last_oid", fn_pg_last_oid},
    {"pg_getlastoid", fn_pg_last_oid},
    {"pg_result_status", fn_pg_result_status},
    {"pg_result_error", fn_pg_result_error},
    {"pg_free_result", fn_pg_free_result},
    {"pg_freeresult", fn_pg_free_result},
    {"pg_fetch_row", fn_pg_fetch_row},
    {"pg_fetch_array", fn_pg_fetch_array},
    {"pg_fetch_object", fn_pg_fetch_object},
    {"pg_fetch_result", fn_pg_fetch_result},
    {"pg_result", fn_pg_fetch_result},
    {"pg_field_prtlen", fn_pg_field_prtlen},
    {"pg_fieldprtlen", fn_pg_field_prtlen},
    {"pg_field_is_null", fn_pg_field_is_null},
    {"pg_fieldisnull", fn_pg_field_is_null},
    {"pg_field_name", fn_pg_field_name},
    {"pg_fieldname", fn_pg_field_name},
    {"pg_field_size", fn_pg_field_size},
    {"pg_fieldsize", fn_pg_field_size},
    {"pg_field_type", fn_pg_field_type},
    {"pg_fieldtype", fn_pg_field_type},
    {"pg_field_num", fn_pg_field_num},
    {"pg_fieldnum", fn_pg_field_num},
    // Large objects, COPY and asynchronous statements.
    {"pg_lo_create", fn_pg_lo_create},
    {"pg_locreate", fn_pg_lo_create},
    {"pg_lo_unlink", fn_pg_lo_unlink},
    {"pg_lounlink", fn_pg_lo_unlink},
    {"pg_lo_open", fn_pg_lo_open},
    {"pg_loopen", fn_pg_lo_open},
    {"pg_lo_close", fn_pg_lo_close},
    {"pg_loclose", fn_pg_lo_close},
    {"pg_lo_read", fn_pg_lo_read},
    {"pg_loread", fn_pg_lo_read},
    {"pg_lo_write", fn_pg_lo_write},
    {"pg_lowrite", fn_pg_lo_write},
    {"pg_lo_read_all", fn_pg_lo_read_all},
    {"pg_loreadall", fn_pg_lo_read_all},
    {"pg_lo_seek", fn_pg_lo_seek},
    {"pg_lo_tell", fn_pg_lo_tell},
    {"pg_lo_import", fn_pg_lo_import},
    {"pg_loimport", fn_pg_lo_import},
    {"pg_lo_export", fn_pg_lo_export},
    {"pg_loexport", fn_pg_lo_export},
    {"pg_put_line", fn_pg_put_line},
    {"pg_end_copy", fn_pg_end_copy},
    {"pg_copy_to", fn_pg_copy_to},
    {"pg_copy_from", fn_pg_copy_from},
    {"pg_send_query", fn_pg_send_query},
    {"pg_get_result", fn_pg_get_result},
    {"pg_connection_busy", fn_pg_connection_busy},
    {"pg_cancel_query", fn_pg_cancel_query},
};

}  // namespace

// The extern declaration in module.h gives this object external linkage, which a const at
// namespace scope would otherwise lack. The initializers have to keep the order of ModuleEntry's
// members.
const ModuleEntry pgsql_module{
    .name = "pgsql",
    .functions = functions,
    .module_startup = kiv_pgsql_module_startup,
    .request_startup = kiv_pgsql_request_startup,
    .request_shutdown = kiv_pgsql_request_shutdown,
    .info = kiv_pgsql_info,
};

}  // namespace kiv
