/*
 * Keeps constants in two tables, one for the process and one for the request, both keyed by the
 * lower-case name. Registration refuses a key that either table already has, and a lookup tries
 * the process table first. Process constants are stored as plain C++ values and turned into a new
 * Value at each read.
 */
#include "engine/module/constants.h"

#include <variant>

#include "engine/core/errors.h"
#include "engine/core/registry.h"
#include "engine/core/unit_state.h"

namespace kiv {
namespace {

// A Value cannot outlive its request, so the process keeps its constants in this form.
using PersistentValue = std::variant<std::monostate, bool, Long, double, std::string>;

template <class Name, class Contents>
struct ConstantEntry {
    // The spelling as registered, kept because the key has lost its case and value_if_named has to
    // compare it.
    Name name;
    Contents value;
    NameCase name_case;
};

ProcessLocal<Registry<ConstantEntry<std::string, PersistentValue>>> persistent_constants;
RequestLocal<HashTable<ConstantEntry<String, Value>>> request_constants;

// Overloaded with the next function, so that value_if_named and vorn_list_constants treat entries
// of both tables alike.
Value copy_of(const Value& value) {
    return value.copy();
}

Value copy_of(const PersistentValue& value) {
    const auto convert = []<class T>(const T& contents) -> Value {
        if constexpr (std::same_as<T, std::monostate>) {
            // The default Value is null, which is how the constant NULL gets its value.
            return {};
        } else {
            return contents;
        }
    };
    return std::visit(convert, value);
}

template <class Entry>
std::optional<Value> value_if_named(const Entry& constant, std::string_view name) {
    // The key matched without regard to case, so the spelling is checked here. Asking for "e_all"
    // finds the entry of E_ALL but gives nothing, while "True" gives the value of TRUE.
    if (constant.name_case == NameCase::sensitive && constant.name != name) return std::nullopt;
    return copy_of(constant.value);
}

// Names that differ only in case share a key, so Foo is refused after FOO even if both are
// case-sensitive. The notice shows the name in lower case.
bool is_free(const String& key) {
    if (persistent_constants->find(key) == nullptr && !request_constants->contains(key)) return true;
    vorn_report_error(Level::notice, "Constant %s already defined", key.c_str());
    return false;
}

void register_persistent(std::string_view name, PersistentValue value, NameCase name_case) {
    const String key = vorn_lowercase_bytes(name);
    // When the key is taken, the first value stays, and the notice is the only sign of it.
    if (is_free(key)) persistent_constants->add(key, {std::string(name), std::move(value), name_case});
}

}  // namespace

void vorn_register_long_constants(std::initializer_list<LongConstant> constants) {
    for (const auto& [name, value] : constants) register_persistent(name, value, NameCase::sensitive);
}

void vorn_register_double_constant(std::string_view name, double value) {
    register_persistent(name, value, NameCase::sensitive);
}

void vorn_register_string_constant(std::string_view name, std::string_view value) {
    // The bytes are copied into a std::string, so the caller's buffer need not outlive the call.
    register_persistent(name, std::string(value), NameCase::sensitive);
}

void vorn_register_standard_constants() {
    vorn_register_long_constants({
        {"E_ERROR", level_bit(Level::error)},
        {"E_WARNING", level_bit(Level::warning)},
        {"E_PARSE", level_bit(Level::parse)},
        {"E_NOTICE", level_bit(Level::notice)},
        {"E_CORE_ERROR", level_bit(Level::core_error)},
        {"E_CORE_WARNING", level_bit(Level::core_warning)},
        {"E_COMPILE_ERROR", level_bit(Level::compile_error)},
        {"E_COMPILE_WARNING", level_bit(Level::compile_warning)},
        {"E_USER_ERROR", level_bit(Level::user_error)},
        {"E_USER_WARNING", level_bit(Level::user_warning)},
        {"E_USER_NOTICE", level_bit(Level::user_notice)},
        {"E_ALL", all_levels},
    });
    register_persistent("TRUE", true, NameCase::insensitive);
    register_persistent("FALSE", false, NameCase::insensitive);
    register_persistent("VORN_THREAD_SAFE", false, NameCase::insensitive);
    register_persistent("NULL", std::monostate(), NameCase::insensitive);
}

Status vorn_register_constant(const String& name, Value value, NameCase name_case) {
    const String key = vorn_lowercase_bytes(name);
    if (!is_free(key)) return Status::failed;
    // The entry keeps the original spelling beside the lower-case key, and is_free has just shown
    // that the key is absent.
    request_constants->add_absent(key, {name, std::move(value), name_case});
    return Status::ok;
}

std::optional<Value> vorn_get_constant(const String& name) {
    const String key = vorn_lowercase_bytes(name);
    // A process constant with another spelling ends the search. Nothing is missed, since is_free
    // keeps the same key out of the request table.
    if (const auto* constant = persistent_constants->find(key)) return value_if_named(*constant, name);
    if (const auto* constant = request_constants->find(key)) return value_if_named(*constant, name);
    return std::nullopt;
}

Array vorn_list_constants() {
    Array all;
    // The result is keyed by the registered spelling, not by the lower-case key, and the process
    // constants are entered before those of the request.
    for (const auto& entry : *persistent_constants) all.set(entry.value.name, copy_of(entry.value.value));
    for (const auto& entry : *request_constants) all.set(entry.value.name, copy_of(entry.value.value));
    return all;
}

}  // namespace kiv
