// The odbc module: its directives, constants, information section and life cycle.
#include "ext/odbc/module.h"

#include <array>
#include <utility>

#include "engine/module/constants.h"
#include "engine/module/directives.h"
#include "engine/value/number_text.h"
#include "ext/odbc/driver_manager.h"
#include "ext/odbc/functions.h"
#include "ext/odbc/interface.h"
#include "ext/odbc/links.h"
#include "ext/odbc/resources.h"
#include "ext/odbc/settings.h"
#include "main/info_tables.h"
#include "main/output/output.h"

namespace kiv {
namespace {

// Ties the odbc functions to the engine: a table of script names, a startup hook that registers
// directives and constants, a request hook, and an information page. Directives are bound to the
// fields of odbc_settings, which connecting and binding columns read later, so startup has to run
// before either. Two of those fields, the long-read length and the binary mode, can also be
// changed by a script; the request hook then puts them back from the directives' texts. The names
// of these two directives are constants because registration and restoring must use the same ones.
// The information page counts links through links.h and prints the directives with the display
// functions below.
constexpr const char* long_read_directive = "odbc.defaultlrl";
constexpr const char* binary_mode_directive = "odbc.defaultbinmode";

// Tests only whether a value is present and prints a fixed eight asterisks, so neither the
// password nor its length reaches the page. The directive is registered without a default, which
// is the "no value" case.
void kiv_odbc_show_password(IniValue value) {
    kiv_output_write(value ? "********" : "<i>no value</i>");
}

// Prints the directive's own text, not the parsed number: the default "4096" gives "return up to
// 4096 bytes". A value that parses to 0 or less shows as "Passthru", matching how a result treats
// its long-read length.
void kiv_odbc_show_lrl(IniValue value) {
    if (!value) return;
    kiv_output_write(vorn_parse_size(*value) > 0 ? String::concat({"return up to ", *value, " bytes"})
                                                 : String("Passthru"));
}

// The position in the array is the mode's number, so its order must follow the odbc_binmode
// constants: the default 1 shows "return as is". A new mode needs a text here too.
void kiv_odbc_show_binmode(IniValue value) {
    if (!value) return;
    static constexpr std::array<std::string_view, 3> modes = {"passthru", "return as is", "return as char"};
    const Long mode = vorn_parse_size(*value);
    // The directive accepts integers outside the known modes, so the range is checked before
    // indexing; 3 or -1 prints nothing.
    if (mode >= 0 && static_cast<size_t>(mode) < modes.size())
        kiv_output_write(modes[static_cast<size_t>(mode)]);
}

// Prepares the library, then registers directives and constants. The returned status is that of
// the directives alone.
Status kiv_odbc_module_startup(const ModuleEntry& module) {
    start_loaded_library(odbc_library);
    OdbcSettings& settings = *odbc_settings;
    // Each entry gives a name, a default, who may change it, the field that stores it and, for
    // most, a display function. The pool switch, the persistence check and the two link limits are
    // open to the system level only, since they govern links that outlast a request; the login
    // defaults and the read modes may be changed at every level. A limit of -1 is the default for
    // both counts.
    const Status registered = vorn_register_ini_entries(
        &module,
        {
            {"odbc.allow_persistent", "1", IniAccess::system, vorn_ini_store_int(settings.allow_persistent),
             vorn_ini_show_on_off},
            {"odbc.max_persistent", "-1", IniAccess::system, vorn_ini_store_int(settings.max_persistent),
             vorn_ini_show_limit},
            {"odbc.max_links", "-1", IniAccess::system, vorn_ini_store_int(settings.max_links),
             vorn_ini_show_limit},
            {"odbc.default_db", std::nullopt, IniAccess::all, vorn_ini_store_string(settings.default_db)},
            {"odbc.default_user", std::nullopt, IniAccess::all, vorn_ini_store_string(settings.default_user)},
            {"odbc.default_pw", std::nullopt, IniAccess::all,
             vorn_ini_store_string(settings.default_password), kiv_odbc_show_password},
            {long_read_directive, "4096", IniAccess::all, vorn_ini_store_int(settings.default_lrl),
             kiv_odbc_show_lrl},
            {binary_mode_directive, "1", IniAccess::all, vorn_ini_store_int(settings.default_binmode),
             kiv_odbc_show_binmode},
            {"odbc.check_persistent", "1", IniAccess::system, vorn_ini_store_int(settings.check_persistent),
             vorn_ini_show_on_off},
        });
    vorn_register_string_constant("ODBC_TYPE", "unixODBC");
    // The binary modes come from the enum in resources.h, the others straight from the ODBC
    // headers, so a script's number can be handed to the driver manager without translation. The
    // cursor constants are also what odbc_connect takes as its fourth argument, where
    // SQL_CUR_USE_DRIVER is the highest value accepted.
    vorn_register_long_constants({
        {"ODBC_BINMODE_PASSTHRU", odbc_binmode_passthru},
        {"ODBC_BINMODE_RETURN", odbc_binmode_return},
        {"ODBC_BINMODE_CONVERT", odbc_binmode_convert},
        {"SQL_ODBC_CURSORS", SQL_ODBC_CURSORS},
        {"SQL_CUR_USE_DRIVER", SQL_CUR_USE_DRIVER},
        {"SQL_CUR_USE_IF_NEEDED", SQL_CUR_USE_IF_NEEDED},
        {"SQL_CUR_USE_ODBC", SQL_CUR_USE_ODBC},
        {"SQL_CONCURRENCY", SQL_CONCURRENCY},
        {"SQL_CONCUR_READ_ONLY", SQL_CONCUR_READ_ONLY},
        {"SQL_CONCUR_LOCK", SQL_CONCUR_LOCK},
        {"SQL_CONCUR_ROWVER", SQL_CONCUR_ROWVER},
        {"SQL_CONCUR_VALUES", SQL_CONCUR_VALUES},
        {"SQL_CURSOR_TYPE", SQL_CURSOR_TYPE},
        {"SQL_CURSOR_FORWARD_ONLY", SQL_CURSOR_FORWARD_ONLY},
        {"SQL_CURSOR_KEYSET_DRIVEN", SQL_CURSOR_KEYSET_DRIVEN},
        {"SQL_CURSOR_DYNAMIC", SQL_CURSOR_DYNAMIC},
        {"SQL_CURSOR_STATIC", SQL_CURSOR_STATIC},
        {"SQL_KEYSET_SIZE", SQL_KEYSET_SIZE},
        {"SQL_CHAR", SQL_CHAR},
        {"SQL_VARCHAR", SQL_VARCHAR},
        {"SQL_LONGVARCHAR", SQL_LONGVARCHAR},
        {"SQL_DECIMAL", SQL_DECIMAL},
        {"SQL_NUMERIC", SQL_NUMERIC},
        {"SQL_BIT", SQL_BIT},
        {"SQL_TINYINT", SQL_TINYINT},
        {"SQL_SMALLINT", SQL_SMALLINT},
        {"SQL_INTEGER", SQL_INTEGER},
        {"SQL_BIGINT", SQL_BIGINT},
        {"SQL_REAL", SQL_REAL},
        {"SQL_FLOAT", SQL_FLOAT},
        {"SQL_DOUBLE", SQL_DOUBLE},
        {"SQL_BINARY", SQL_BINARY},
        {"SQL_VARBINARY", SQL_VARBINARY},
        {"SQL_LONGVARBINARY", SQL_LONGVARBINARY},
        {"SQL_DATE", SQL_DATE},
        {"SQL_TIME", SQL_TIME},
        {"SQL_TIMESTAMP", SQL_TIMESTAMP},
        {"SQL_TYPE_DATE", SQL_TYPE_DATE},
        {"SQL_TYPE_TIME", SQL_TYPE_TIME},
        {"SQL_TYPE_TIMESTAMP", SQL_TYPE_TIMESTAMP},
        {"SQL_BEST_ROWID", SQL_BEST_ROWID},
        {"SQL_ROWVER", SQL_ROWVER},
        {"SQL_SCOPE_CURROW", SQL_SCOPE_CURROW},
        {"SQL_SCOPE_TRANSACTION", SQL_SCOPE_TRANSACTION},
        {"SQL_SCOPE_SESSION", SQL_SCOPE_SESSION},
        {"SQL_NO_NULLS", SQL_NO_NULLS},
        {"SQL_NULLABLE", SQL_NULLABLE},
        {"SQL_INDEX_UNIQUE", SQL_INDEX_UNIQUE},
        {"SQL_INDEX_ALL", SQL_INDEX_ALL},
        {"SQL_ENSURE", SQL_ENSURE},
        {"SQL_QUICK", SQL_QUICK},
    });
    // Returned only here, so the constants are registered even when the directives report a
    // failure.
    return registered;
}

// A script's odbc_binmode(0, ...) and odbc_longreadlen(0, ...) last until the end of its request.
Status kiv_odbc_request_startup() {
    // The exchange reads and clears the flag in one step, so the restoring runs once after a
    // change, and a request that follows an unchanged one skips the parsing.
    if (!std::exchange(odbc_settings->defaults_changed_by_script, false)) return Status::ok;
    odbc_settings->default_lrl = vorn_parse_size(vorn_ini_get_string(long_read_directive).value_or(""));
    odbc_settings->default_binmode = vorn_parse_size(vorn_ini_get_string(binary_mode_directive).value_or(""));
    return Status::ok;
}

// The counts are taken when the page is drawn. Active links include the persistent ones: with 2
// persistent and 3 ordinary links open, the rows show 2 and 5. The version and the build flags are
// macros fixed at build time, so they tell what the module was built with, not what is loaded now.
void kiv_odbc_info(const ModuleEntry& module) {
    kiv_info_table_open();
    kiv_info_header_row({"ODBC Support", "enabled"});
    kiv_info_row({"Active Persistent Links", long_to_text(odbc_persistent_count())});
    kiv_info_row({"Active Links", long_to_text(odbc_link_count())});
    kiv_info_row({"ODBC library", "unixODBC"});
    kiv_info_row({"ODBC library version", KIV_ODBC_VERSION});
    kiv_info_row({"ODBC_INCLUDE", KIV_ODBC_INCLUDE});
    kiv_info_row({"ODBC_LFLAGS", KIV_ODBC_LFLAGS});
    kiv_info_row({"ODBC_LIBS", KIV_ODBC_LIBS});
    kiv_info_table_close();
    kiv_info_module_directives(&module);
}

// Maps script names to handlers. Two names are aliases that share a handler: odbc_do runs
// odbc_exec's, and odbc_field_precision runs odbc_field_len's, so a change to either handler
// affects both names. Only odbc_fetch_into has an argument marked by reference, as it hands its
// row back through that argument.
constexpr FunctionEntry functions[] = {
    {"odbc_setoption", fn_odbc_setoption},
    {"odbc_autocommit", fn_odbc_autocommit},
    {"odbc_close", fn_odbc_close},
    {"odbc_close_all", fn_odbc_close_all},
    {"odbc_commit", fn_odbc_commit},
    {"odbc_connect", fn_odbc_connect},
    {"odbc_pconnect", fn_odbc_pconnect},
    {"odbc_cursor", fn_odbc_cursor},
    {"odbc_exec", fn_odbc_exec},
    {"odbc_do", fn_odbc_exec},
    {"odbc_execute", fn_odbc_execute},
    {"odbc_fetch_into", fn_odbc_fetch_into, by_reference<2>},
    {"odbc_fetch_row", fn_odbc_fetch_row},
    {"odbc_field_len", fn_odbc_field_len},
    {"odbc_field_precision", fn_odbc_field_len},
    {"odbc_field_scale", fn_odbc_field_scale},
    {"odbc_field_name", fn_odbc_field_name},
    {"odbc_field_type", fn_odbc_field_type},
    {"odbc_field_num", fn_odbc_field_num},
    {"odbc_free_result", fn_odbc_free_result},
    {"odbc_num_fields", fn_odbc_num_fields},
    {"odbc_num_rows", fn_odbc_num_rows},
    {"odbc_prepare", fn_odbc_prepare},
    {"odbc_result", fn_odbc_result},
    {"odbc_result_all", fn_odbc_result_all},
    {"odbc_rollback", fn_odbc_rollback},
    {"odbc_binmode", fn_odbc_binmode},
    {"odbc_longreadlen", fn_odbc_longreadlen},
    {"odbc_tables", fn_odbc_tables},
    {"odbc_columns", fn_odbc_columns},
    {"odbc_columnprivileges", fn_odbc_columnprivileges},
    {"odbc_tableprivileges", fn_odbc_tableprivileges},
    {"odbc_foreignkeys", fn_odbc_foreignkeys},
    {"odbc_procedures", fn_odbc_procedures},
    {"odbc_procedurecolumns", fn_odbc_procedurecolumns},
    {"odbc_specialcolumns", fn_odbc_specialcolumns},
    {"odbc_statistics", fn_odbc_statistics},
    {"odbc_primarykeys", fn_odbc_primarykeys},
    {"odbc_gettypeinfo", fn_odbc_gettypeinfo},
    {"odbc_next_result", fn_odbc_next_result},
    {"odbc_error", fn_odbc_error},
    {"odbc_errormsg", fn_odbc_errormsg},
};

}  // namespace

// A const object at namespace scope would be local to its source file; the extern declaration in
// module.h, included above, is what lets the engine link to it. No hook for the request's end is
// named here: settings changed by a script are put back when the next request starts.
const ModuleEntry odbc_module{
    .name = "odbc",
    .functions = functions,
    .module_startup = kiv_odbc_module_startup,
    .request_startup = kiv_odbc_request_startup,
    .info = kiv_odbc_info,
};

}  // namespace kiv
