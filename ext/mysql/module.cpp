// The mysql module: its directives, constants, information section and life cycle.
#include "ext/mysql/module.h"

#include <netdb.h>

#include <cstdlib>

#include "engine/module/constants.h"
#include "engine/module/directives.h"
#include "engine/value/number_text.h"
#include "ext/mysql/client_library.h"
#include "ext/mysql/functions.h"
#include "ext/mysql/links.h"
#include "ext/mysql/settings.h"
#include "main/info_tables.h"
#include "main/output/output.h"

namespace kiv {
namespace {

// Ties the mysql functions to the engine through one ModuleEntry, whose startup loads the client
// library before it registers directives and constants. The directives' handlers write into the
// shared mysql_settings. Script names lead to handlers through one table, in which old names share
// the handlers of the new ones. The information section reads the link counts and the library's
// version, and shutdown ends the library if it was loaded.
constexpr unsigned standard_port = 3306;

// Whoever asks the configuration for the password gets it; the information page never shows it.
constexpr std::string_view shown_password = "********";

// Without a value: the standard port, unless the services database or MYSQL_TCP_PORT names another.
Status kiv_mysql_set_default_port(IniValue value, IniStage /*stage*/) {
    // A configured value settles the port: given "3307", neither the services database nor the
    // environment is asked.
    if (value) {
        mysql_settings->default_port = read_long(*value).value;
        return Status::ok;
    }
    Long port = standard_port;
    // The entry holds the port in network byte order, so ntohs must turn it round: on a
    // little-endian machine 3306 (0x0CEA) arrives as 0xEA0C. Without an entry the standard port
    // stays.
    if (const servent* service = getservbyname("mysql", "tcp"))
        port = ntohs(static_cast<std::uint16_t>(service->s_port));
    // Read last, so that the variable overrides the services database as well as the standard
    // port.
    if (const char* environment = std::getenv("MYSQL_TCP_PORT")) port = read_long(environment).value;
    mysql_settings->default_port = port;
    return Status::ok;
}

// The mask has a fixed length, so the page does not even tell how long the password is.
void kiv_mysql_show_password(IniValue value) {
    kiv_output_write(value ? shown_password : "<i>no value</i>");
}

Status kiv_mysql_module_startup(const ModuleEntry& module) {
    // Comes first, so that a library that cannot start leaves no directive or constant registered.
    if (!start_loaded_library(mariadb_library)) return Status::failed;
    MysqlSettings& settings = *mysql_settings;
    // The status is kept rather than returned at once: the constants are registered even if the
    // directives fail. A std::nullopt stands for a directive without a default value, the case in
    // which the port's handler searches for one itself.
    const Status registered = vorn_register_ini_entries(
        &module, {
                     {"mysql.allow_persistent", "1", IniAccess::system,
                      vorn_ini_store_int(settings.allow_persistent), vorn_ini_show_on_off},
                     {"mysql.max_persistent", "-1", IniAccess::system,
                      vorn_ini_store_int(settings.max_persistent), vorn_ini_show_limit},
                     {"mysql.max_links", "-1", IniAccess::system, vorn_ini_store_int(settings.max_links),
                      vorn_ini_show_limit},
                     {"mysql.default_host", std::nullopt, IniAccess::all,
                      vorn_ini_store_string(settings.default_host)},
                     {"mysql.default_user", std::nullopt, IniAccess::all,
                      vorn_ini_store_string(settings.default_user)},
                     {"mysql.default_password", std::nullopt, IniAccess::all,
                      vorn_ini_store_string(settings.default_password), kiv_mysql_show_password},
                     {"mysql.default_port", std::nullopt, IniAccess::all, kiv_mysql_set_default_port},
                     {"mysql.default_socket", std::nullopt, IniAccess::all,
                      vorn_ini_store_nonempty_string(settings.default_socket)},
                 });
    // The first three are the masks that fetch_into tests bit by bit to choose positional
    // elements, named ones or both.
    vorn_register_long_constants({
        {"MYSQL_ASSOC", mysql_assoc},
        {"MYSQL_NUM", mysql_num},
        {"MYSQL_BOTH", mysql_both},
        {"MYSQL_USE_RESULT", 0},
        {"MYSQL_STORE_RESULT", 1},
    });
    return registered;
}

void kiv_mysql_module_shutdown() {
    // Ending the library is itself a call into it, so it is made only when the deferred library
    // was really loaded.
    if (deferred_library_loaded(mariadb_library)) mysql_library_end();
}

void kiv_mysql_info(const ModuleEntry& module) {
    kiv_info_table_open();
    kiv_info_header_row({"MySQL Support", "enabled"});
    kiv_info_row({"Active Persistent Links", long_to_text(mysql_persistent_count())});
    // Persistent links are included here: two persistent and three other links show as 2 in the
    // row above and 5 in this one.
    kiv_info_row({"Active Links", long_to_text(mysql_link_count())});
    kiv_info_row({"Client API version", mysql_get_client_info()});
    kiv_info_row({"MYSQL_MODULE_TYPE", "builtin"});
    kiv_info_row({"MYSQL_SOCKET", MYSQL_UNIX_ADDR});
    kiv_info_row({"MYSQL_INCLUDE", ""});
    kiv_info_row({"MYSQL_LIBS", ""});
    kiv_info_table_close();
    kiv_info_module_directives(&module);
}

// A shared handler can still tell its names apart through call.name(), as fn_mysql_db_query does
// for "mysql". The last three names read a listing's names as ordinary fields of a result set.
constexpr FunctionEntry functions[] = {
    {"mysql_connect", fn_mysql_connect},
    {"mysql_pconnect", fn_mysql_pconnect},
    {"mysql_close", fn_mysql_close},
    {"mysql_select_db", fn_mysql_select_db},
    {"mysql_create_db", fn_mysql_create_db},
    {"mysql_drop_db", fn_mysql_drop_db},
    {"mysql_query", fn_mysql_query},
    {"mysql_unbuffered_query", fn_mysql_unbuffered_query},
    {"mysql_db_query", fn_mysql_db_query},
    {"mysql_list_dbs", fn_mysql_list_dbs},
    {"mysql_list_tables", fn_mysql_list_tables},
    {"mysql_list_fields", fn_mysql_list_fields},
    {"mysql_error", fn_mysql_error},
    {"mysql_errno", fn_mysql_errno},
    {"mysql_affected_rows", fn_mysql_affected_rows},
    {"mysql_insert_id", fn_mysql_insert_id},
    {"mysql_result", fn_mysql_result},
    {"mysql_num_rows", fn_mysql_num_rows},
    {"mysql_num_fields", fn_mysql_num_fields},
    {"mysql_fetch_row", fn_mysql_fetch_row},
    {"mysql_fetch_array", fn_mysql_fetch_array},
    {"mysql_fetch_assoc", fn_mysql_fetch_assoc},
    {"mysql_fetch_object", fn_mysql_fetch_object},
    {"mysql_data_seek", fn_mysql_data_seek},
    {"mysql_fetch_lengths", fn_mysql_fetch_lengths},
    {"mysql_fetch_field", fn_mysql_fetch_field},
    {"mysql_field_seek", fn_mysql_field_seek},
    {"mysql_free_result", fn_mysql_free_result},
    {"mysql_field_name", fn_mysql_field_name},
    {"mysql_field_table", fn_mysql_field_table},
    {"mysql_field_len", fn_mysql_field_len},
    {"mysql_field_type", fn_mysql_field_type},
    {"mysql_field_flags", fn_mysql_field_flags},
    {"mysql_escape_string", fn_mysql_escape_string},
    {"mysql_get_client_info", fn_mysql_get_client_info},
    {"mysql_get_host_info", fn_mysql_get_host_info},
    {"mysql_get_proto_info", fn_mysql_get_proto_info},
    {"mysql_get_server_info", fn_mysql_get_server_info},
    // The old names.
    {"mysql", fn_mysql_db_query},
    {"mysql_fieldname", fn_mysql_field_name},
    {"mysql_fieldtable", fn_mysql_field_table},
    {"mysql_fieldlen", fn_mysql_field_len},
    {"mysql_fieldtype", fn_mysql_field_type},
    {"mysql_fieldflags", fn_mysql_field_flags},
    {"mysql_selectdb", fn_mysql_select_db},
    {"mysql_createdb", fn_mysql_create_db},
    {"mysql_dropdb", fn_mysql_drop_db},
    {"mysql_freeresult", fn_mysql_free_result},
    {"mysql_numfields", fn_mysql_num_fields},
    {"mysql_numrows", fn_mysql_num_rows},
    {"mysql_listdbs", fn_mysql_list_dbs},
    {"mysql_listtables", fn_mysql_list_tables},
    {"mysql_listfields", fn_mysql_list_fields},
    {"mysql_db_name", fn_mysql_result},
    {"mysql_dbname", fn_mysql_result},
    {"mysql_tablename", fn_mysql_result},
};

}  // namespace

// The two counts do not overlap, since a MysqlLink enters the OpenLink count only when it is not
// persistent.
Long mysql_link_count() {
    return mysql_persistent_count() + OpenLink<MysqlLink>::count();
}

// A const object at namespace scope would have internal linkage; the extern declaration in
// module.h is what makes this one visible to the engine.
const ModuleEntry mysql_module{
    .name = "mysql",
    .functions = functions,
    .module_startup = kiv_mysql_module_startup,
    .module_shutdown = kiv_mysql_module_shutdown,
    .info = kiv_mysql_info,
};

}  // namespace kiv
