#include "engine/executor/constant_names.h"

#include "engine/core/stack_guard.h"
#include "engine/executor/execution.h"
#include "engine/module/constants.h"

namespace kiv {
namespace {

std::optional<Value> find_or_report(const String& name) {
    std::optional<Value> value = vorn_get_constant(name);
    if (!value) {
        vorn_report_error(Level::notice, "Use of undefined constant %s - assumed '%s'", name.c_str(),
                          name.c_str());
    }
    return value;
}

// The element moves to its new key, and so to the end. A key that is no integer or string drops it.
void resolve_key(Array& table, Array::Entry& entry) {
    entry.set_key_names_constant(false);
    const std::optional<Value> constant = find_or_report(entry.key().to_string());
    if (!constant) return;
    if (constant->is_long() || constant->is_string()) {
        const Key key = constant->is_long() ? Key(constant->as_long()) : Key(constant->as_string());
        if (entry.key().matches(key)) return;
        Array::entry_of(table.set(key, entry.value)).set_key_names_constant(false);
    }
    table.remove_entry(entry);
}

}  // namespace

Value value_of_constant(const String& name) {
    std::optional<Value> value = find_or_report(name);
    return value ? std::move(*value) : Value(name);
}

Value resolve_literal(const Value& literal) {
    if (literal.type() == Type::constant) return value_of_constant(literal.as_string());
    if (literal.type() != Type::constant_array) return literal.copy();

    vorn_check_stack();
    Array table = literal.table().copy();
    for (Array::Entry& entry : table) {
        if (entry.key_names_constant()) resolve_key(table, entry);
    }
    for (Array::Entry& entry : table) vorn_update_constant(entry.value);
    table.rewind();
    return table;
}

// The handler of a notice may come by and resolve the same slot. Its Value may be bound by then, and stays.
void vorn_update_constant(ValueRef& slot) {
    if (!is_unresolved(*slot)) return;
    const ValueRef unresolved = slot;
    Value resolved = resolve_literal(*unresolved);
    if (slot.get() == unresolved.get()) slot = std::move(resolved);
}

}  // namespace kiv
