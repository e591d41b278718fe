// The session functions of scripts, and the module's hooks.
#include "ext/session/module.h"

#include "engine/module/call.h"
#include "engine/module/directives.h"
#include "engine/module/running_script.h"
#include "engine/value/number_text.h"
#include "ext/session/session.h"
#include "ext/session/settings.h"
#include "ext/session/variables.h"
#include "main/info_tables.h"

namespace kiv {
namespace {

// Shared by the functions that select a handler and by the request start-up, which looks the
// handler up again.
constexpr std::string_view save_handler_directive = "session.save_handler";

// Until the end of the request.
void change(std::string_view directive, std::string_view value) {
    vorn_ini_alter(directive, value, IniAccess::script, IniStage::runtime);
}

// Answers with the old value.
void exchange_setting(Call& call, std::string_view directive, const std::string& current) {
    // The result is set before the change because `current` may refer to the live setting, which
    // the change can overwrite. Without an argument the function only reads.
    if (!call.expect_args(0, 1)) return;
    call.returns(current);
    if (call.has(0)) change(directive, call.string(0));
}

void fn_session_name(Call& call) {
    exchange_setting(call, "session.name", session_settings->session_name);
}

// The directive's text: what the store uses may have been made absolute.
void fn_session_save_path(Call& call) {
    constexpr std::string_view directive = "session.save_path";
    exchange_setting(call, directive, std::string(vorn_ini_get_string(directive).value_or("")));
}

void fn_session_cache_limiter(Call& call) {
    exchange_setting(call, "session.cache_limiter", session_settings->cache_limiter);
}

void fn_session_cache_expire(Call& call) {
    if (!call.expect_args(0, 1)) return;
    call.returns(session_settings->cache_expire);
    // Directives are changed through their text, so the number is converted back.
    if (call.has(0)) change("session.cache_expire", long_to_text(call.integer(0)));
}

void fn_session_module_name(Call& call) {
    if (!call.expect_args(0, 1)) return;
    const SaveHandler* selected = session_settings->save_handler;
    // The name is empty when no handler is selected.
    call.returns(selected != nullptr ? selected->name : "");
    if (!call.has(0)) return;
    const String name = call.string(0);
    // An unknown name is refused before anything has been touched, so the open store and the
    // directive are still as they were.
    if (kiv_session_find_save_handler(name) == nullptr) {
        vorn_fatal_error("Cannot find named KIV session module (%s)", name.c_str());
    }
    // The store belongs to the old handler and is closed before the directive selects another one.
    kiv_session_close_store();
    change(save_handler_directive, name);
}

// Takes exactly six functions, in the order of SessionCallbacks. The count has to be checked
// before the copy, which writes into an array of that fixed size.
void fn_session_set_save_handler(Call& call) {
    SessionCallbacks callbacks;
    if (!call.expect_args(callbacks.size())) return;
    // While a session is active its store is in use and must not be replaced.
    if (session->status != SessionStatus::inactive) return call.returns(false);
    std::ranges::copy(call.arguments(), callbacks.begin());
    // The directive and the store are set together: when the session starts, open_store() keeps an
    // existing store only if its handler is the selected one. Otherwise it would make a fresh
    // store, and these callbacks would be lost.
    change(save_handler_directive, user_save_handler.name);
    session->store = make_user_store(std::move(callbacks));
    call.returns(true);
}

void fn_session_set_cookie_params(Call& call) {
    // With cookies turned off the call does nothing, and its arguments are not even counted.
    if (!session_settings->use_cookies || !call.expect_args(1, 4)) return;
    change("session.cookie_lifetime", long_to_text(call.integer(0)));
    // An argument that is left out keeps its present setting.
    if (call.has(1)) change("session.cookie_path", call.string(1));
    if (call.has(2)) change("session.cookie_domain", call.string(2));
    if (call.has(3)) change("session.cookie_secure", call.integer(3) != 0 ? "1" : "0");
}

void fn_session_get_cookie_params(Call& call) {
    if (!call.expect_args(0)) return;
    const SessionSettings& settings = *session_settings;
    Array parameters;
    parameters.set("lifetime", settings.cookie_lifetime);
    parameters.set("path", settings.cookie_path);
    parameters.set("domain", settings.cookie_domain);
    parameters.set("secure", settings.cookie_secure);
    call.returns(std::move(parameters));
}

void fn_session_id(Call& call) {
    if (!call.expect_args(0, 1)) return;
    // The old identifier is the result, or an empty text if there is none. An identifier set here
    // before the start makes settle_id() skip its search of the request.
    call.returns(session->id.value_or(""));
    if (call.has(0)) session->id = call.string(0);
}

// The result is true even if the session was already active or is disabled, when the start does
// nothing.
void fn_session_start(Call& call) {
    kiv_session_start();
    call.returns(true);
}

void fn_session_write_close(Call& /*call*/) {
    kiv_session_write_close();
}

void fn_session_destroy(Call& call) {
    if (call.expect_args(0)) call.returns(kiv_session_destroy() == Status::ok);
}

void fn_session_register(Call& call) {
    // A call without names answers false and does not start a session.
    if (call.count() == 0) return call.returns(false);
    // The start comes first, so that the stored variables are loaded before new names are added.
    // It has no effect on a session that is already active.
    kiv_session_start();
    for (const ValueRef& names : call.arguments()) kiv_session_register_var(*names);
    call.returns(true);
}

void fn_session_unregister(Call& call) {
    if (!call.expect_args(1)) return;
    kiv_session_unregister_var(call.string(0));
    call.returns(true);
}

void fn_session_is_registered(Call& call) {
    // Looks only at the registered names: a name can be registered while no variable of that name
    // exists.
    if (call.expect_args(1)) call.returns(session->registered.contains(call.string(0)));
}

// Answers false for an inactive session; after clearing the variables it sets no result.
void fn_session_unset(Call& call) {
    if (!call.expect_args(0)) return;
    if (session->status == SessionStatus::inactive) return call.returns(false);
    kiv_session_unset_vars();
}

void fn_session_encode(Call& call) {
    if (call.expect_args(0)) call.returns(kiv_session_encode());
}

// Sets no result, so a script learns of a failure only from the warning that kiv_session_decode()
// reports.
void fn_session_decode(Call& call) {
    if (call.expect_args(1)) kiv_session_decode(call.string(0));
}

constexpr FunctionEntry functions[] = {
    {"session_name", fn_session_name},
    {"session_module_name", fn_session_module_name},
    {"session_save_path", fn_session_save_path},
    {"session_id", fn_session_id},
    {"session_decode", fn_session_decode},
    {"session_register", fn_session_register},
    {"session_unregister", fn_session_unregister},
    {"session_is_registered", fn_session_is_registered},
    {"session_encode", fn_session_encode},
    {"session_start", fn_session_start},
    {"session_destroy", fn_session_destroy},
    {"session_unset", fn_session_unset},
    {"session_set_save_handler", fn_session_set_save_handler},
    {"session_cache_limiter", fn_session_cache_limiter},
    {"session_cache_expire", fn_session_cache_expire},
    {"session_set_cookie_params", fn_session_set_cookie_params},
    {"session_get_cookie_params", fn_session_get_cookie_params},
    {"session_write_close", fn_session_write_close},
};

// Makes `$_SESSION` known as an automatic global. The outcome of registering the directives
// decides whether the start-up succeeds.
Status kiv_session_module_startup(const ModuleEntry& module) {
    vorn_register_auto_global(session_array_name);
    return kiv_session_register_directives(module);
}

Status kiv_session_request_startup() {
    SessionSettings& settings = *session_settings;
    if (settings.save_handler == nullptr) {
        // Its module may have started after the directive was read.
        settings.save_handler =
            kiv_session_find_save_handler(vorn_ini_get_string(save_handler_directive).value_or(""));
    }
    // This has to come before the automatic start: a disabled status turns kiv_session_start()
    // into a no-op, whereas an inactive one would end in a fatal error for want of a handler.
    if (settings.save_handler == nullptr) session->status = SessionStatus::disabled;
    if (settings.auto_start) kiv_session_start();
    return Status::ok;
}

// The shutdown functions have run by now, and all output levels have ended.
void kiv_session_request_shutdown() {
    // A request that never touched the session state has nothing to save or reset.
    if (session.if_used() == nullptr) return;
    // Declared before the saving, so that the state is cleared even if script code run by a save
    // handler leaves this function early.
    const ScopeExit forget([] { *session = {}; });
    kiv_session_write_close();
    // Saving does nothing for a session that is not active, yet a store may still be there, for
    // instance one from session_set_save_handler() in a script that never started its session.
    kiv_session_close_store();
}

void kiv_session_info(const ModuleEntry& module) {
    kiv_info_module_section(module, {{"Session Support", "enabled"}});
}

}  // namespace

const ModuleEntry session_module{
    .name = "session",
    .functions = functions,
    .module_startup = kiv_session_module_startup,
    .request_startup = kiv_session_request_startup,
    .request_shutdown = kiv_session_request_shutdown,
    .info = kiv_session_info,
};

}  // namespace kiv
