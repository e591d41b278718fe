// Moving values between an array and the variables of the calling scope.
#include <algorithm>

#include "engine/core/stack_guard.h"
#include "engine/module/running_script.h"
#include "ext/standard/arrays/arguments.h"
#include "ext/standard/arrays/constants.h"
#include "ext/standard/arrays/functions.h"
#include "ext/standard/strings/localized.h"

namespace kiv {
namespace {

void kiv_compact_variable(const Array& variables, Array& result, const Value& names) {
    if (names.is_string()) {
        const String name = names.as_string();
        if (const ValueRef* variable = variables.find(name)) result.set(name, (*variable)->copy());
    } else if (names.is_array()) {
        vorn_check_stack();
        vorn_poll_interrupt();
        for (const Array::Entry& name : names.table()) kiv_compact_variable(variables, result, *name.value);
    }
}

bool kiv_is_valid_variable_name(std::string_view name) {
    const auto is_name_byte = [](char byte) { return localized::is_alnum(byte) || byte == '_'; };
    return !name.empty() && !ascii::is_digit(name.front()) && std::ranges::all_of(name, is_name_byte);
}

enum class Naming { skipped, plain, prefixed };

Naming naming_of(const Key& key, Long type, const Array& variables) {
    if (type == extract_prefix_all) return Naming::prefixed;
    if (key.is_index()) return type == extract_prefix_invalid ? Naming::prefixed : Naming::skipped;
    switch (type) {
        case extract_skip: return variables.contains(key) ? Naming::skipped : Naming::plain;
        case extract_prefix_same: return variables.contains(key) ? Naming::prefixed : Naming::plain;
        case extract_prefix_invalid:
            return kiv_is_valid_variable_name(key.view()) ? Naming::plain : Naming::prefixed;
        case extract_prefix_if_exists: return variables.contains(key) ? Naming::prefixed : Naming::skipped;
        case extract_if_exists: return variables.contains(key) ? Naming::plain : Naming::skipped;
        default: return Naming::plain;
    }
}

void assign_variable(Array& variables, const String& name, Value value) {
    const ValueRef* existing = variables.find(name);
    if (existing != nullptr && (*existing)->is_ref()) {
        **existing = std::move(value);
    } else {
        variables.set(name, std::move(value));
    }
}

// `source` may be the table of variables itself, which grows meanwhile.
Long extract(const Array& source, Long type, const String& prefix) {
    Array& variables = vorn_active_symbol_table();
    Long count = 0;
    for (const Array::Position& element : source.pinned_entries()) {
        const Naming naming = naming_of(element->key(), type, variables);
        if (naming == Naming::skipped) continue;
        String name = element->key().to_string();
        if (naming == Naming::prefixed) name = String::concat({prefix, "_", name});
        if (!kiv_is_valid_variable_name(name)) continue;
        assign_variable(variables, name, element->value->copy());
        ++count;
    }
    return count;
}

}  // namespace

void fn_compact(Call& call) {
    const Array& variables = vorn_active_symbol_table();
    Array result;
    for (const ValueRef& names : call.arguments()) kiv_compact_variable(variables, result, *names);
    call.returns(std::move(result));
}

void fn_extract(Call& call) {
    if (!call.expect_args(1, 3)) return;
    const Long type = call.integer_or(1, extract_overwrite);
    if (call.count() == 2 && type >= extract_prefix_same && type <= extract_prefix_if_exists) {
        return vorn_report_error(Level::warning, "%s() expects a prefix to be specified", call.name());
    }
    const String prefix = call.string_or(2, "");
    if (type < extract_overwrite || type > extract_if_exists) {
        return vorn_report_error(Level::warning, "Unknown extract type in call to %s()", call.name());
    }
    if (const ArrayRef source = first_array(call, Complaint::expects_first_argument)) {
        call.returns(extract(*source, type, prefix));
    }
}

}  // namespace kiv
