#include "ext/standard/settings/settings.h"

#include "engine/module/constants.h"
#include "engine/module/directives.h"
#include "engine/module/modules.h"
#include "engine/module/parse_args.h"
#include "ext/standard/settings/functions.h"
#include "main/config/config_table.h"
#include "main/core_settings.h"
#include "main/server_api/request_state.h"

namespace kiv {
namespace {

enum ConnectionStatus : Long { connection_normal = 0, connection_aborted = 1, connection_timeout = 2 };

Value text_or_null(const std::optional<std::string>& text) {
    return text ? Value(*text) : Value();
}

Array describe_directive(const IniEntry& directive) {
    Array description;
    description.set("global_value", text_or_null(directive.master_value()));
    description.set("local_value", text_or_null(directive.value));
    description.set("access", static_cast<Long>(directive.modifiable));
    return description;
}

}  // namespace

void kiv_register_settings_constants() {
    vorn_register_long_constants({
        {"CONNECTION_ABORTED", connection_aborted},
        {"CONNECTION_NORMAL", connection_normal},
        {"CONNECTION_TIMEOUT", connection_timeout},
        {"INI_USER", static_cast<Long>(IniAccess::script)},
        {"INI_PERDIR", static_cast<Long>(IniAccess::per_directory)},
        {"INI_SYSTEM", static_cast<Long>(IniAccess::system)},
        {"INI_ALL", static_cast<Long>(IniAccess::all)},
    });
}

void kiv_settings_request_startup() {
    CoreSettings& core = *core_settings;
    core.magic_quotes_runtime = core.magic_quotes_runtime_at_start;
    core.ignore_user_abort = core.ignore_user_abort_at_start;
}

void fn_constant(Call& call) {
    if (!call.expect_args(1)) return;
    const String name = call.string(0);
    std::optional<Value> value = vorn_get_constant(name);
    if (!value) return vorn_report_error(Level::warning, "Couldn't find constant %s", name.c_str());
    call.returns(std::move(*value));
}

void fn_get_cfg_var(Call& call) {
    if (call.expect_args(1)) call.returns_or_false(kiv_config_lookup_string(call.string(0)));
}

void fn_ini_get(Call& call) {
    if (call.expect_args(1)) call.returns_or_false(vorn_ini_get_string(call.string(0)));
}

void fn_ini_get_all(Call& call) {
    std::optional<String> extension;
    if (vorn_parse_args(call, "|s", extension) != Status::ok) return;
    vorn_ini_sort_entries();
    const ModuleEntry* module = extension ? vorn_find_module(*extension) : nullptr;
    if (extension && module == nullptr) return call.fail("Unable to find extension '%s'", extension->c_str());
    Array directives;
    for (const auto& [name, directive] : vorn_ini_entries()) {
        if (!extension || directive.module == module) directives.set(name, describe_directive(directive));
    }
    call.returns(std::move(directives));
}

void fn_ini_set(Call& call) {
    if (!call.expect_args(2)) return;
    const String name = call.string(0);
    const String value = call.string(1);
    call.returns_or_false(vorn_ini_get_string(name));
    if (vorn_ini_alter(name, value, IniAccess::script, IniStage::runtime) != Status::ok) call.returns(false);
}

void fn_ini_restore(Call& call) {
    if (call.expect_args(1)) vorn_ini_restore(call.string(0), IniStage::runtime);
}

void fn_set_magic_quotes_runtime(Call& call) {
    if (call.count() == 1) core_settings->magic_quotes_runtime = call.boolean(0);
    call.returns(call.count() == 1);
}

void fn_get_magic_quotes_runtime(Call& call) {
    call.returns(Long{core_settings->magic_quotes_runtime});
}

void fn_get_magic_quotes_gpc(Call& call) {
    call.returns(Long{core_settings->magic_quotes_gpc});
}

void fn_ignore_user_abort(Call& call) {
    if (!call.expect_args(0, 1)) return;
    bool& ignores = core_settings->ignore_user_abort;
    call.returns(Long{ignores});
    ignores = call.boolean_or(0, ignores);
}

void fn_connection_aborted(Call& call) {
    call.returns(Long{request_state->connection_aborted});
}

// No time limit is ever reached, so CONNECTION_TIMEOUT is never part of it.
void fn_connection_status(Call& call) {
    call.returns(Long{request_state->connection_aborted ? connection_aborted : connection_normal});
}

}  // namespace kiv
