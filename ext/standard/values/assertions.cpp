#include "ext/standard/values/assertions.h"

#include "engine/core/bailout.h"
#include "engine/core/host.h"
#include "engine/core/unit_state.h"
#include "engine/module/call.h"
#include "engine/module/callback.h"
#include "engine/module/constants.h"
#include "engine/module/directives.h"
#include "engine/module/running_script.h"
#include "engine/value/number_text.h"
#include "ext/standard/values/functions.h"

namespace kiv {
namespace {

enum Option : Long { option_active = 1, option_callback, option_bail, option_warning, option_quiet_eval };

struct AssertSettings {
    Long active = 0;
    Long bail = 0;
    Long warning = 0;
    Long quiet_eval = 0;
};

// What the directives say.
ProcessLocal<AssertSettings> configured;
ProcessLocal<std::string> configured_callback;

ValueRef callback_of_directive() {
    return configured_callback->empty() ? ValueRef() : ValueRef(*configured_callback);
}

// What holds in this request: whichever came last, the directive or assert_options.
struct SettingsInForce : AssertSettings {
    SettingsInForce() : AssertSettings(*configured) {}

    ValueRef callback = callback_of_directive();  // empty for none
};

RequestLocal<SettingsInForce> settings;

IniHandler storing(Long AssertSettings::*field) {
    return [field](IniValue value, IniStage) {
        (*configured).*field = vorn_parse_size(value.value_or(""));
        if (SettingsInForce* in_force = settings.if_used()) in_force->*field = (*configured).*field;
        return Status::ok;
    };
}

Status kiv_ini_update_assert_callback(IniValue value, IniStage /*stage*/) {
    *configured_callback = value.value_or("");
    if (SettingsInForce* in_force = settings.if_used()) in_force->callback = callback_of_directive();
    return Status::ok;
}

bool evaluates_to_true(const String& code) {
    std::optional<ScopedChange<Long>> silence;
    if (settings->quiet_eval != 0) silence.emplace(engine_settings.error_reporting, 0);
    const std::optional<Value> result =
        vorn_eval_expression(code, vorn_format_location_message("assert code"));
    if (!result) vorn_fatal_error("Failure evaluating code:\n%s\n", code.c_str());
    return vorn_value_is_true(*result);
}

void handle_failure(const std::optional<String>& code) {
    if (const ValueRef callback = settings->callback) {
        ValueRef arguments[] = {vorn_executed_file_name(), vorn_executed_line(), code.value_or("")};
        vorn_call_function(*callback, arguments);
    }
    if (settings->warning != 0) {
        if (code) {
            vorn_report_error(Level::warning, "Assertion \"%s\" failed", code->c_str());
        } else {
            vorn_report_error(Level::warning, "Assertion failed");
        }
    }
    if (settings->bail != 0) vorn_bailout();
}

void exchange_setting(Call& call, Long& setting) {
    call.returns(std::exchange(setting, call.integer_or(1, setting)));
}

}  // namespace

void kiv_assert_startup(const ModuleEntry& module) {
    vorn_register_ini_entries(
        &module, {
                     {"assert.active", "1", IniAccess::all, storing(&AssertSettings::active)},
                     {"assert.bail", "0", IniAccess::all, storing(&AssertSettings::bail)},
                     {"assert.warning", "1", IniAccess::all, storing(&AssertSettings::warning)},
                     {"assert.callback", std::nullopt, IniAccess::all, kiv_ini_update_assert_callback},
                     {"assert.quiet_eval", "0", IniAccess::all, storing(&AssertSettings::quiet_eval)},
                 });
    vorn_register_long_constants({
        {"ASSERT_ACTIVE", option_active},
        {"ASSERT_CALLBACK", option_callback},
        {"ASSERT_BAIL", option_bail},
        {"ASSERT_WARNING", option_warning},
        {"ASSERT_QUIET_EVAL", option_quiet_eval},
    });
}

void fn_assert(Call& call) {
    if (settings->active == 0) return call.returns(true);
    if (!call.expect_args(1)) return;
    std::optional<String> code;
    if (call[0].is_string()) code = call[0].as_string();
    if (code ? evaluates_to_true(*code) : call.boolean(0)) return call.returns(true);
    handle_failure(code);
}

void fn_assert_options(Call& call) {
    if (!call.expect_args(1, 2)) return;
    switch (const Long option = call.integer(0)) {
        case option_active: return exchange_setting(call, settings->active);
        case option_bail: return exchange_setting(call, settings->bail);
        case option_warning: return exchange_setting(call, settings->warning);
        case option_quiet_eval: return exchange_setting(call, settings->quiet_eval);
        case option_callback:
            if (call.has(1)) settings->callback = call.slot(1);
            return call.returns(true);
        default: return call.fail("Unknown value %d.", option);
    }
}

}  // namespace kiv
