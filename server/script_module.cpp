// The module "apache": the functions and directives through which scripts reach the server.
#include "server/script_module.h"

#include "engine/core/ascii.h"
#include "engine/module/directives.h"
#include "engine/module/parse_args.h"
#include "main/core_settings.h"
#include "server/served_request.h"

namespace kiv {
namespace {

void fn_getallheaders(Call& call) {
    Array headers;
    for_each_entry(served_request->record.headers_in, [&](std::string_view name, std::string_view value) {
        if (!is_withheld_header(name)) headers.set(name, value);
    });
    call.returns(std::move(headers));
}

// Returns the note's earlier text, or false if there was none, so the old value is looked up
// before the set replaces it. If the note "a" holds "1", apache_note("a", "2") returns "1" and
// leaves "2". With one argument nothing is changed.
void fn_apache_note(Call& call) {
    if (!call.expect_args(1, 2)) return;
    apr_table_t* const notes = served_request->record.notes;
    const String name = call.string(0);
    call.returns_or_false(optional_text(apr_table_get(notes, name.c_str())));
    if (call.has(1)) apr_table_set(notes, name.c_str(), call.string(1).c_str());
}

void fn_apache_child_terminate(Call& /*call*/) {
    if (apache_settings->child_terminate == 0) {
        return vorn_report_error(Level::warning, "apache.child_terminate is disabled");
    }
    // Only a mark is left here, and the script runs on to its end.
    served_request->ends_process = true;
    served_request->record.connection->keepalive = AP_CONN_CLOSE;  // while the headers can still say so
}

// With the third argument true, the variable goes to the first request of a chain of internal
// redirects, which prev links. A sub-request's parent is reached through main instead, so this
// walk does not climb to it.
void fn_apache_setenv(Call& call) {
    String variable;
    String value;
    bool walk_to_top = false;
    if (vorn_parse_args(call, "ss|b", variable, value, walk_to_top) != Status::ok) return call.returns(false);
    request_rec* request = &served_request->record;
    while (walk_to_top && request->prev != nullptr) request = request->prev;
    // Has to come before the set: while $_SERVER waits, this call copies the variables that the
    // request began with, and a later copy would contain the script's own value.
    kiv_apache_before_server_code();
    apr_table_set(request->subprocess_env, variable.c_str(), value.c_str());
    call.returns(true);
}

constexpr FunctionEntry functions[] = {
    {"virtual", fn_virtual},
    {"getallheaders", fn_getallheaders},
    {"apache_note", fn_apache_note},
    {"apache_lookup_uri", fn_apache_lookup_uri},
    {"apache_child_terminate", fn_apache_child_terminate},
    {"apache_setenv", fn_apache_setenv},
};

// The directives write straight into the fields of apache_settings. Only engine has a default of
// 1.
Status kiv_apache_module_startup(const ModuleEntry& entry) {
    ApacheSettings& settings = *apache_settings;
    return vorn_register_ini_entries(
        &entry, {
                    {"xbithack", "0", IniAccess::all, vorn_ini_store_int(settings.xbithack)},
                    {"engine", "1", IniAccess::all, vorn_ini_store_int(settings.engine)},
                    {"last_modified", "0", IniAccess::all, vorn_ini_store_int(settings.last_modified)},
                    {"child_terminate", "0", IniAccess::all, vorn_ini_store_int(settings.child_terminate)},
                });
}

}  // namespace

const ModuleEntry apache_module = {
    .name = "apache",
    .functions = functions,
    .module_startup = kiv_apache_module_startup,
    .info = kiv_apache_module_info,
};

// Compares a prefix without regard to case, so both "AUTHORIZATION" and "Authorization-Extra" are
// withheld. Outside safe mode no header is.
bool is_withheld_header(std::string_view name) {
    return core_settings->safe_mode && ascii::starts_with_nocase(name, "authorization");
}

}  // namespace kiv
