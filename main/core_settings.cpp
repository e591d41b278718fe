/*
 * Declares the runtime's own directives and ties most of them to a variable that follows their
 * value. Small helpers each build one definition, whose handler holds a reference to a field of
 * core_settings or engine_settings; other code can then read the plain field instead of searching
 * the registry. The dependence runs one way: a change of the directive reaches the field, but
 * writing the field leaves the directive's text as it was. A definition without a handler has no
 * field, so its value is to be had from the registry alone.
 */
#include "main/core_settings.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <utility>

#include "engine/core/host.h"
#include "engine/module/directives.h"
#include "engine/value/number_text.h"
#include "main/build_settings.h"
#include "main/errors/error_log.h"

namespace kiv {
namespace {

using enum IniAccess;

// No value at all, which a handler can tell from the empty text: error_reporting starts with this
// and so gets the engine's default, while default_charset starts with "".
constexpr auto no_value = std::nullopt;

// The handler keeps a reference to field, not a copy, so the field has to live as long as the
// directive can change. The members of the two process-wide settings records do; a local variable
// would not.
IniDefinition flag(const char* name, const char* initial, IniAccess access, bool& field) {
    return {name, initial, access, vorn_ini_store_bool(field), vorn_ini_show_on_off};
}

// A script can change these two flags for its request, which then starts again from the directive, read as a
// number of any base where a change reads only the low byte of a decimal one: "0x10" and "256" start a
// request on but turn the flag off when they are set. The handler keeps both readings, since it runs at every
// change of the directive's value, so that a request needs no search for it.
IniDefinition starting_flag(const char* name, const char* initial, bool& field, bool& at_start) {
    // The plain flag's handler is built first and then moved into the lambda, which owns it from
    // there on. The second field, at_start, is only referred to, so it is bound by the same rule
    // of lifetime as field.
    IniHandler store = vorn_ini_store_bool(field);
    return {name, initial, all,
            [store = std::move(store), &at_start](IniValue value, IniStage stage) {
                // Base 0 lets the prefix choose the base, so "0x10" is read as 16 and sets
                // at_start. The stage is not looked at: the field follows the value at whichever
                // stage the handler is called.
                at_start = read_long(value.value_or(""), 0).value != 0;
                // The status is that of the plain flag's handler, so the added reading never
                // changes which values are accepted.
                return store(value, stage);
            },
            vorn_ini_show_on_off};
}

// The initial value is text here too, as "2M" and "8M" below show; turning it into a number is
// left to the handler.
IniDefinition integer(const char* name, const char* initial, IniAccess access, Long& field) {
    return {name, initial, access, vorn_ini_store_int(field)};
}

// For texts where empty is a meaningful setting, such as output_handler or auto_prepend_file;
// otherwise use nonempty_text.
IniDefinition text(const char* name, IniValue initial, IniAccess access, std::string& field) {
    return {name, initial, access, vorn_ini_store_string(field)};
}

// Having no value is not the same as being empty: doc_root and open_basedir use this helper and
// still start with no_value.
IniDefinition nonempty_text(const char* name, IniValue initial, IniAccess access, std::string& field) {
    return {name, initial, access, vorn_ini_store_nonempty_string(field)};
}

// There is no handler, so a change of colour reaches no field of the settings; code that needs the
// colour has to ask the registry for it by name.
IniDefinition color(const char* name, const char* initial) {
    return {name, initial, all, nullptr, vorn_ini_show_color};
}

// This directive needs a handler of its own because a missing value means a default level, not
// zero.
Status store_error_reporting(IniValue value, IniStage /*stage*/) {
    // A fresh EngineSettings supplies the default, so that the level is written down only in that
    // type. A value that is present is read as a number, so "0" gives 0 and does not fall back to
    // the default.
    engine_settings.error_reporting = value ? read_long(*value).value : EngineSettings{}.error_reporting;
    return Status::ok;
}

// Unlike error_reporting, a missing value has no default to return to and is read as the empty
// text. The usual 14 comes from the directive's initial value.
Status store_precision(IniValue value, IniStage /*stage*/) {
    engine_settings.precision = read_long(value.value_or("")).value;
    return Status::ok;
}

// The registry keeps a view of every default.
const char* local_host_name() {
    // Static, because the pointer is handed out and must stay valid after the return. The array
    // starts zeroed and has one byte more than the longest name, for the terminator.
    static std::array<char, HOST_NAME_MAX + 1> name{};
    // The last byte is kept out of the call and stays zero, so the name is terminated even if
    // gethostname cuts it short without ending it. On failure the literal serves, which also lives
    // as long as the process.
    return gethostname(name.data(), name.size() - 1) == 0 ? name.data() : "localhost";
}

}  // namespace

// Scripts can see the order.
void kiv_register_core_directives() {
    CoreSettings& core = *core_settings;
    EngineSettings& engine = engine_settings;
    // An initial text must outlive this function, since the registry only views it: use a literal,
    // a constant or a static buffer, never a string built here. The access word says who may
    // change the directive, so check it as well when moving or copying a line.
    const std::initializer_list<IniDefinition> directives = {
        {"define_syslog_variables", "0", all, nullptr, vorn_ini_show_on_off},
        color("highlight.bg", "#FFFFFF"),
        color("highlight.comment", "#FF8000"),
        color("highlight.default", "#0000BB"),
        color("highlight.html", "#000000"),
        color("highlight.keyword", "#007700"),
        color("highlight.string", "#DD0000"),
        flag("allow_call_time_pass_reference", "1", not_script, engine.allow_call_time_pass_reference),
        flag("asp_tags", "0", not_script, engine.asp_tags),
        flag("display_errors", "1", all, core.display_errors),
        flag("display_startup_errors", "0", all, core.display_startup_errors),
        flag("enable_dl", "1", system, core.enable_dl),
        flag("expose_kiv", "1", system, core.expose_kiv),
        flag("html_errors", "1", system, core.html_errors),
        flag("xmlrpc_errors", "0", system, core.xmlrpc_errors),
        integer("xmlrpc_error_number", "0", all, core.xmlrpc_error_number),
        starting_flag("ignore_user_abort", "0", core.ignore_user_abort, core.ignore_user_abort_at_start),
        flag("implicit_flush", "0", not_script, core.implicit_flush),
        flag("log_errors", "0", all, core.log_errors),
        flag("magic_quotes_gpc", "1", all, core.magic_quotes_gpc),
        starting_flag("magic_quotes_runtime", "0", core.magic_quotes_runtime,
                      core.magic_quotes_runtime_at_start),
        flag("magic_quotes_sybase", "0", all, core.magic_quotes_sybase),
        integer("output_buffering", "0", not_script, core.output_buffering),
        text("output_handler", no_value, not_script, core.output_handler),
        flag("register_argc_argv", "1", all, core.register_argc_argv),
        flag("register_globals", "0", all, core.register_globals),
        flag("safe_mode", "0", system, core.safe_mode),
        text("safe_mode_include_dir", no_value, system, core.safe_mode_include_dir),
        flag("safe_mode_gid", "0", system, core.safe_mode_gid),
        flag("short_open_tag", "1", not_script, engine.short_open_tag),
        flag("sql.safe_mode", "0", system, core.sql_safe_mode),
        flag("track_errors", "0", all, core.track_errors),
        flag("y2k_compliance", "0", all, core.y2k_compliance),
        text("unserialize_callback_func", no_value, all, core.unserialize_callback_func),
        nonempty_text("arg_separator.output", "&", all, core.arg_separator_output),
        nonempty_text("arg_separator.input", "&", not_script, core.arg_separator_input),
        text("auto_append_file", no_value, all, core.auto_append_file),
        text("auto_prepend_file", no_value, all, core.auto_prepend_file),
        nonempty_text("doc_root", no_value, system, core.doc_root),
        text("default_charset", "", all, core.default_charset),
        text("default_mimetype", "text/html", all, core.default_mimetype),
        {"error_log", no_value, all, kiv_error_log_on_change},
        nonempty_text("extension_dir", default_extension_dir, system, core.extension_dir),
        nonempty_text("gpc_order", "GPC", all, core.gpc_order),
        nonempty_text("include_path", default_include_path, all, core.include_path),
        {"max_execution_time", "30", all},  // ends nothing: the only time limit is the server's
        nonempty_text("open_basedir", no_value, system, core.open_basedir),
        text("safe_mode_exec_dir", "1", system, core.safe_mode_exec_dir),
        integer("upload_max_filesize", "2M", all, core.upload_max_filesize),
        flag("file_uploads", "1", all, core.file_uploads),
        integer("post_max_size", "8M", system, core.post_max_size),
        nonempty_text("upload_tmp_dir", no_value, system, core.upload_tmp_dir),
        nonempty_text("user_dir", no_value, system, core.user_dir),
        nonempty_text("variables_order", no_value, all, core.variables_order),
        nonempty_text("error_append_string", no_value, all, core.error_append_string),
        nonempty_text("error_prepend_string", no_value, all, core.error_prepend_string),
        {"SMTP", local_host_name(), all},
        {"browscap", no_value, system},
        {"error_reporting", no_value, all, store_error_reporting},
        {"precision", "14", all, store_precision},
        {"sendmail_from", no_value, all},
        {"sendmail_path", "/usr/sbin/sendmail -t -i ", system},
        {"disable_functions", "", system},
        flag("allow_url_fopen", "1", all, core.allow_url_fopen),
        flag("always_populate_raw_post_data", "0", all, core.always_populate_raw_post_data),
    };
    // The helpers only describe directives; nothing is registered before this call.
    vorn_register_ini_entries(nullptr, directives);
}

}  // namespace kiv
