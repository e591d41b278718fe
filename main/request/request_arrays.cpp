#include "main/request/request_arrays.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <ranges>
#include <string>
#include <utility>

#include "engine/compiler/compile.h"
#include "engine/core/ascii.h"
#include "engine/core/scope_guard.h"
#include "engine/executor/execution.h"
#include "main/request/variables.h"
#include "main/server_api/request_body.h"
#include "main/server_api/request_state.h"
#include "main/server_api/response_headers.h"
#include "main/server_api/server_module.h"

namespace kiv {
namespace {

using enum RequestArray;

using ArrayName = StaticText<16>;

constexpr size_t array_count = 6;

// The names of the arrays in the global scope, in the order of RequestArray: the long name of each, then its
// short one, an automatic global; $_REQUEST comes last. The global table keeps these buffers as its keys.
constinit std::array<ArrayName, 2 * array_count + 1> global_names{{
    "HTTP_POST_VARS",
    "_POST",
    "HTTP_GET_VARS",
    "_GET",
    "HTTP_COOKIE_VARS",
    "_COOKIE",
    "HTTP_SERVER_VARS",
    "_SERVER",
    "HTTP_ENV_VARS",
    "_ENV",
    "HTTP_POST_FILES",
    "_FILES",
    "_REQUEST",
}};

ArrayName& long_name(size_t which) {
    return global_names[2 * which];
}

ArrayName& short_name(size_t which) {
    return global_names[2 * which + 1];
}

constinit ArrayName& merged_array_name = global_names.back();

RequestLocal<std::array<ValueRef, array_count>> arrays;

// $_SERVER and $_ENV, with their long names, are deferred globals: each stands in the global scope from the
// start as an empty array of its own, which is filled in place before anything could see it. It is filled
// from what the server and the environment held at the start, under the directives of the start, and nothing
// in that can report or run script code; so order and content are those of an array built at once. Under
// `register_globals` they are built at once, since it puts the variables, argv and argc into the scope as
// well. Without it, argv and argc go only into $_SERVER, and are made from the query string, which no script
// can change.
//
// `environ` is copied only when something is about to change it while $_ENV waits; until then it still holds
// what it held at the start.
struct DeferredArrays {
    bool environment = false;
    bool magic_quotes = false;
    bool sybase_quotes = false;
    bool argv = false;
    std::optional<std::string> environment_entries;  // each ended by a NUL
};

RequestLocal<DeferredArrays> deferred;

// Apart, since the server asks for it until the end of the request.
constinit bool server_array_waits = false;

ValueRef& slot_of(RequestArray which) {
    return (*arrays)[static_cast<size_t>(which)];
}

VariableTarget new_target(RequestArray which) {
    return VariableTarget::of_request(&kiv_request_array_create(which));
}

// The query string, cut at each '+' and not decoded.
void kiv_register_argv(std::string_view query, Array& server_array) {
    Array words;
    for (const auto word : std::views::split(query, '+'))
        words.append(std::string_view(word.begin(), word.end()));
    const ValueRef count = words.size();
    const ValueRef list = std::move(words);
    if (core_settings->register_globals) {
        vorn_global_symbol_table().set("argv", list);
        vorn_global_symbol_table().add("argc", count);
    }
    server_array.set("argv", list);
    server_array.set("argc", count);
}

void fill_server_array(Array& array, const RequestInfo& info) {
    constexpr size_t usual_count = 32;
    const VariableTarget target = VariableTarget::of_request(&array);
    array.reserve(usual_count);
    server_module->fill_server_variables(array);
    if (core_settings->register_argc_argv) kiv_register_argv(info.query_string, array);
    if (info.auth_user) kiv_variable_register_text("KIV_AUTH_USER", *info.auth_user, target);
    if (info.auth_password) kiv_variable_register_text("KIV_AUTH_PW", *info.auth_password, target);
}

bool arrays_can_wait() {
    return !core_settings->register_globals;
}

void build_server_array(const RequestInfo& info) {
    if (arrays_can_wait() && server_module->server_variables_can_wait()) {
        kiv_request_array_create(server);
        server_array_waits = true;
    } else {
        fill_server_array(kiv_request_array_create(server), info);
    }
}

// Registering such a name could report, which must happen at the start.
bool environment_has_bracketed_name() {
    for (char** next = environ; next != nullptr && *next != nullptr; ++next) {
        if ((*next)[std::strcspn(*next, "=[")] == '[') return true;
    }
    return false;
}

std::string environment_entries() {
    std::string entries;
    for (char** next = environ; next != nullptr && *next != nullptr; ++next)
        entries.append(*next, std::strlen(*next) + 1);  // with its NUL
    return entries;
}

void build_environment_array() {
    if (!arrays_can_wait() || environment_has_bracketed_name())
        return kiv_environment_to_array(new_target(environment));
    kiv_request_array_create(environment);
    deferred->environment = true;
}

// Only what is still the empty array of the start is filled in, whatever has been released meanwhile.
Array* waiting_array(RequestArray which) {
    const ValueRef& array = slot_of(which);
    return array && array->is_array() ? &array->table() : nullptr;
}

// The directives may have changed since the start, those of the quotes included.
void fill_deferred_arrays() {
    DeferredArrays& later = *deferred;
    CoreSettings& settings = *core_settings;
    const ScopedChange quotes(settings.magic_quotes_gpc, later.magic_quotes);
    const ScopedChange sybase(settings.magic_quotes_sybase, later.sybase_quotes);
    const ScopedChange globals(settings.register_globals, false);
    const ScopedChange argv(settings.register_argc_argv, later.argv);
    Array* const server_array = std::exchange(server_array_waits, false) ? waiting_array(server) : nullptr;
    if (server_array != nullptr) fill_server_array(*server_array, request_state->info);
    if (Array* const environment_array =
            std::exchange(later.environment, false) ? waiting_array(environment) : nullptr) {
        const VariableTarget target = VariableTarget::of_request(environment_array);
        if (!later.environment_entries) return kiv_environment_to_array(target);
        for (const auto entry : std::views::split(*later.environment_entries, '\0'))
            kiv_environment_entry_to_array(std::string_view(entry.begin(), entry.end()), target);
    }
}

// A displayed start-up warning sends the headers, and the body is then left alone.
bool has_body_to_parse(const RequestInfo& info) {
    return ascii::equal_nocase(info.method, "POST") && !kiv_response_headers().sent;
}

void build_client_array(char letter, const RequestInfo& info) {
    if (letter == 'p' && !slot_of(post) && has_body_to_parse(info)) {
        kiv_post_handler_run(kiv_request_array_create(post));
    } else if (letter == 'g' && !slot_of(get)) {
        kiv_parse_query_string(info.query_string, new_target(get));
    } else if (letter == 'c' && !slot_of(cookie)) {
        kiv_parse_cookie_header(info.cookie_header, new_target(cookie));
    }
}

// `gpc_order` puts the environment first and the server's variables last, and may name neither.
void build_arrays(std::string_view order, bool is_gpc_order) {
    const RequestInfo& info = request_state->info;
    if (is_gpc_order) build_environment_array();
    for (const char letter : order) {
        if (letter == 's') {
            build_server_array(info);
        } else if (letter != 'e') {
            build_client_array(letter, info);
        } else if (!is_gpc_order) {
            build_environment_array();
        } else {
            vorn_report_error(
                Level::warning,
                "Unsupported 'e' element (environment) used in gpc_order - use variables_order instead");
        }
    }
    if (is_gpc_order) build_server_array(info);
}

// The merged array is new, so its cursor stays on its first element, where merging would rewind it.
ValueRef merged_client_arrays(std::string_view order) {
    ValueRef merged_array = Value::empty_table();
    Array& merged = merged_array->table();
    const auto take = [&](RequestArray which) {
        const Array& source = slot_of(which)->table();
        if (!source.empty()) merged.merge(source, Array::Existing::replace);
    };
    for (const char letter : order) {
        if (letter == 'g') take(get);
        if (letter == 'c') take(cookie);
        if (letter == 'p') {
            take(post);
            take(files);
        }
    }
    return merged_array;
}

// The names differ from each other, so in a table that holds nothing yet each is added without a search.
// $_REQUEST comes last, merged from arrays that are all in place by then.
void publish_arrays(std::string_view order) {
    const ValueRef shared_empty = Value::empty_table();
    for (ValueRef& array : *arrays) {
        if (!array) array = shared_empty;
    }
    const ValueRef merged = merged_client_arrays(order);
    const auto stored =
        std::views::iota(size_t{0}, global_names.size()) | std::views::transform([&](size_t i) {
            const ValueRef& array = i / 2 < array_count ? (*arrays)[i / 2] : merged;
            return std::pair<KeyView, const ValueRef&>(KeyView(global_names[i].header), array);
        });
    Array& globals = vorn_global_symbol_table_by_name();
    if (globals.empty()) return globals.add_all_absent(stored);
    for (const auto& [key, array] : stored) globals.set(key, array);
}

}  // namespace

const ValueRef& kiv_request_array(RequestArray which) {
    if (which == server || which == environment) vorn_reach_deferred_globals();
    return slot_of(which);
}

Array& kiv_request_array_create(RequestArray which) {
    slot_of(which) = Value::empty_table();
    return slot_of(which)->table();
}

void kiv_register_auto_globals() {
    for (size_t which = 0; which < array_count; ++which) vorn_register_auto_global(short_name(which).view());
    vorn_register_auto_global(merged_array_name.view());
    for (const RequestArray which : {server, environment}) {
        vorn_register_deferred_global(short_name(static_cast<size_t>(which)).view());
        vorn_register_deferred_global(long_name(static_cast<size_t>(which)).view());
    }
}

void kiv_register_request_arrays() {
    const CoreSettings& settings = *core_settings;
    const bool is_gpc_order = settings.variables_order.empty();
    std::string order = is_gpc_order ? settings.gpc_order : settings.variables_order;
    std::ranges::transform(order, order.begin(), ascii::to_lower);
    deferred->magic_quotes = settings.magic_quotes_gpc;
    deferred->sybase_quotes = settings.magic_quotes_sybase;
    deferred->argv = settings.register_argc_argv;
    build_arrays(order, is_gpc_order);
    publish_arrays(order);
    if (server_array_waits || deferred->environment) vorn_defer_globals(fill_deferred_arrays);
}

bool kiv_server_array_waits() {
    return server_array_waits;
}

void kiv_environment_will_change() {
    server_module->environment_will_change();
    DeferredArrays& later = *deferred;
    if (later.environment && !later.environment_entries) later.environment_entries = environment_entries();
}

void kiv_release_request_arrays() {
    server_array_waits = false;
    vorn_defer_globals(nullptr);
    *arrays = {};
}

}  // namespace kiv
