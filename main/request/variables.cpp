#include "main/request/variables.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/executor/execution.h"
#include "main/slashes.h"
#include "main/tokens.h"
#include "main/url_coding.h"

namespace kiv {
namespace {

constexpr size_t npos = std::string_view::npos;

// What stands between a pair of brackets. Empty brackets have none, and append.
using Subscript = std::optional<String>;

std::string_view up_to(std::string_view text, char end) {
    return text.substr(0, text.find(end));
}

struct SplitName {
    String base;
    std::string_view brackets;  // from the first '[' on, in the whole name
};

// Every request passes dozens of names through here, nearly all of them plain. The C library scans many bytes
// at a time, and stops at a NUL as well.
SplitName split_name(const String& whole) {
    if (std::strcspn(whole.c_str(), " .[") == whole.size()) return {whole};

    std::string_view name = up_to(whole, '\0');
    name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
    String base = up_to(name, '[');
    std::ranges::replace_if(
        base.writable(), [](char c) { return c == ' ' || c == '.'; }, '_');
    return {base, name.substr(base.size())};
}

// Takes "[...]" off the front of `rest`. False when the bracket is not closed.
bool take_subscript(std::string_view& rest, Subscript& subscript) {
    const size_t closing = rest.find(']');
    if (closing == npos) return false;
    const std::string_view text = rest.substr(1, closing - 1);
    const bool is_empty = text.empty() || (text.size() == 1 && text.find_first_of(" \t\r\n") == 0);
    subscript = is_empty ? Subscript() : Subscript(text);
    rest.remove_prefix(closing + 1);
    return true;
}

ValueRef& store(Array& table, const Subscript& subscript, ValueRef value) {
    return subscript ? table.set(*subscript, std::move(value)) : table.append(std::move(value));
}

// The array under the subscript. Anything else that stands there is replaced by an empty one.
Array& descend(Array& table, const Subscript& subscript, bool extends_shared) {
    ValueRef* existing = subscript ? table.find(*subscript) : nullptr;
    if (existing == nullptr || !(*existing)->is_array()) return store(table, subscript, Array())->table();
    return extends_shared ? (*existing)->table() : vorn_separate_value(*existing).table();
}

// Whatever follows a ']' without opening another pair is ignored.
bool store_nested(Array& top, const String& base, std::string_view brackets, Value value,
                  bool extends_shared) {
    Array* table = &descend(top, base, extends_shared);
    for (Subscript subscript; take_subscript(brackets, subscript);) {
        if (!brackets.starts_with('[')) {
            store(*table, subscript, std::move(value));
            return true;
        }
        // Only the keys between the base name and the last one get magic quotes.
        if (subscript && core_settings->magic_quotes_gpc) subscript = kiv_add_slashes(*subscript);
        table = &descend(*table, subscript, extends_shared);
    }
    vorn_report_error(Level::warning, "Missing ] in %s variable", base.c_str());
    return false;
}

enum class BarePiece { dropped, empty_value };

void register_value(const String& name, Value value, VariableTarget target) {
    const auto [base, brackets] = split_name(name);
    const bool into_scope = target.into_scope && base != "GLOBALS";
    Array* primary = into_scope ? &vorn_active_symbol_table() : target.array;
    if (primary == nullptr || base.empty()) return;

    if (brackets.empty()) {
        primary->set(base, std::move(value));
    } else if (!store_nested(*primary, base, brackets, std::move(value), target.extends_shared)) {
        return;
    }
    if (into_scope && target.array != nullptr) target.array->set(base, *primary->find(base));
}

void register_text(const String& name, String text, VariableTarget target) {
    if (core_settings->magic_quotes_gpc) text = kiv_add_slashes(std::move(text));
    register_value(name, std::move(text), target);
}

// A decoded name becomes the key itself.
void register_pairs(std::string_view text, std::string_view separators, BarePiece bare,
                    VariableTarget target) {
    for_each_token(text, separators, [&](std::string_view piece) {
        if (const size_t sign = piece.find('='); sign != npos) {
            register_text(kiv_url_decode(piece.substr(0, sign)), kiv_url_decode(piece.substr(sign + 1)),
                          target);
        } else if (bare == BarePiece::empty_value) {
            register_text(piece, {}, target);
        }
    });
}

}  // namespace

String kiv_variable_base_name(std::string_view name) {
    return split_name(name).base;
}

void kiv_variable_register_value(std::string_view name, Value value, VariableTarget target) {
    register_value(name, std::move(value), target);
}

void kiv_variable_register_text(std::string_view name, String text, VariableTarget target) {
    register_text(name, std::move(text), target);
}

void kiv_parse_query_string(std::string_view text, VariableTarget target) {
    const String separators = core_settings->arg_separator_input;
    register_pairs(up_to(text, '\0'), separators, BarePiece::empty_value, target);
}

void kiv_parse_cookie_header(std::string_view text, VariableTarget target) {
    register_pairs(text, ";", BarePiece::empty_value, target);
}

void kiv_parse_form_body(std::string_view text, VariableTarget target) {
    register_pairs(text, "&", BarePiece::dropped, target);
}

void kiv_environment_to_array(VariableTarget target) {
    for (char** next = environ; next != nullptr && *next != nullptr; ++next)
        kiv_environment_entry_to_array(*next, target);
}

void kiv_environment_entry_to_array(std::string_view entry, VariableTarget target) {
    const size_t sign = entry.find('=');
    if (sign != npos) kiv_variable_register_text(entry.substr(0, sign), entry.substr(sign + 1), target);
}

}  // namespace kiv
