#include "ext/session/variables.h"

#include "engine/module/running_script.h"
#include "engine/value/table_visit.h"
#include "ext/session/session.h"
#include "ext/standard/values/serialization.h"
#include "main/core_settings.h"

namespace kiv {
namespace {

constexpr std::string_view long_array_name = "HTTP_SESSION_VARS";

bool names_session_array(std::string_view name) {
    return name == session_array_name || name == long_array_name;
}

// Null when there is no session array, or it is an array no more.
Array* session_table() {
    const ValueRef& array = session->session_array;
    return array && array->is_array() ? &array->table() : nullptr;
}

// A variable that exists keeps its identity, since references to it may be about.
ValueRef bind_global(const String& name, ValueRef value, BackrefTable& backrefs) {
    Array& globals = vorn_global_symbol_table();
    if (const ValueRef* existing = globals.find(name)) {
        const ValueRef variable = (*existing)->is_shared_copy() ? ValueRef::null() : *existing;
        *variable = value->copy();
        backrefs.replace(value, variable);
        value = variable;
    }
    globals.set(name, value)->set_is_ref(true);
    return value;
}

}  // namespace

// References to the array of an earlier start see the new session. Copies of it are left alone.
void kiv_session_prepare_array() {
    Array& globals = vorn_global_symbol_table_by_name();
    ValueRef array = ValueRef::null();
    if (const ValueRef* existing = globals.find(long_array_name)) {
        if (!(*existing)->is_array()) {
            globals.remove(long_array_name);
            globals.remove(session_array_name);
        } else if ((*existing)->is_ref()) {
            array = *existing;
        }
    }
    *array = Array();
    globals.set(long_array_name, array);
    globals.set(session_array_name, array);
    array->set_is_ref(true);
    session->session_array = std::move(array);
}

// Once there is a session array, the globals are searched even without `register_globals`.
Array::Position kiv_session_var_get(const String& name) {
    if (!session->session_array && !core_settings->register_globals) return {};
    const Array* table = session_table();
    Array::Entry* element = table != nullptr ? table->find_entry(name) : nullptr;
    return Array::Position(element != nullptr ? element : vorn_global_symbol_table().find_entry(name));
}

void kiv_session_var_set(const String& name, ValueRef value, BackrefTable& backrefs) {
    if (!session->session_array) return;
    if (core_settings->register_globals) {
        // Stored data must not replace the very tables that it goes into.
        if (name == "GLOBALS" || names_session_array(name)) return;
        value = bind_global(name, std::move(value), backrefs);
    }
    if (session_table() == nullptr) *session->session_array = Array();
    session_table()->set(name, std::move(value));
    kiv_session_register_name(name);
}

void kiv_session_register_var(const Value& names) {
    if (names.is_array()) {
        const TableVisit visit(names);
        for (const Array::Entry& element : visit.table()) kiv_session_register_var(*element.value);
    } else if (const String name = names.to_string(); !names_session_array(name)) {
        kiv_session_register_name(name);
    }
}

void kiv_session_register_name(const String& name) {
    session->registered.add(name, true);
}

void kiv_session_register_array_keys() {
    const Array* table = session_table();
    if (table == nullptr) return;
    for (const Array::Entry& element : *table) {
        if (!element.key().is_index()) kiv_session_register_name(element.key().text());
    }
}

void kiv_session_unregister_var(const String& name) {
    session->registered.remove(name);
    if (Array* table = session_table()) table->remove(name);
}

void kiv_session_unset_vars() {
    if (core_settings->register_globals) {
        for (const auto& name : session->registered) vorn_global_symbol_table().remove(name.key());
    }
    if (session_table() != nullptr) *session->session_array = Array();
}

}  // namespace kiv
