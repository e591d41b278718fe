// Turning names and values that came with the request into variables. "a[b][]" names nested arrays.
#pragma once

#include "engine/value/value.h"
#include "main/core_settings.h"

namespace kiv {

// Where variables go: into an array, into the active scope, or into both, which then share each variable.
struct VariableTarget {
    Array* array = nullptr;
    bool into_scope = false;

    // An existing array is extended for all its holders, so that the scope and the request's arrays see the
    // same elements. Otherwise it is separated first.
    bool extends_shared = false;

    // Request data goes into the scope as well while `register_globals` is on.
    static VariableTarget of_request(Array* array) { return {array, core_settings->register_globals, true}; }
};

// The name ends at its first NUL. One with an unclosed bracket gives a warning, so the caller must hold the
// target's array.
void kiv_variable_register_value(std::string_view name, Value value, VariableTarget target);

// The same for a text, to which `magic_quotes_gpc` applies.
void kiv_variable_register_text(std::string_view name, String text, VariableTarget target);

// The variable that a name stands for or lies in: " my.list[3]" gives "my_list". Empty for none.
String kiv_variable_base_name(std::string_view name);

// "a=1&b=2", split at each character of `arg_separator.input`.
void kiv_parse_query_string(std::string_view text, VariableTarget target);

void kiv_parse_cookie_header(std::string_view text, VariableTarget target);
void kiv_parse_form_body(std::string_view text, VariableTarget target);
void kiv_environment_to_array(VariableTarget target);

// One entry of the environment, "NAME=value". One without a '=' is ignored.
void kiv_environment_entry_to_array(std::string_view entry, VariableTarget target);

}  // namespace kiv
