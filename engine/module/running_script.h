// What a module may ask of the running script: its symbol tables, where it stands, the variables that every
// scope sees, and the value of an expression. The executor and the compiler implement these.
#pragma once

#include <optional>
#include <string_view>

#include "engine/value/value.h"

namespace kiv {

// Both tables stay where they are while script code runs, and are never replaced. Either fills in the
// deferred globals first when it is the global table.
Array& vorn_global_symbol_table();
Array& vorn_active_symbol_table();

// The global table as it stands, for code that reads or writes only names of its own, none of them deferred,
// and never walks the table.
Array& vorn_global_symbol_table_by_name();

// A global variable, or null. A deferred one is filled in first.
ValueRef* vorn_find_global(std::string_view name);

// "main" in top-level code.
const char* vorn_active_function_name();

// "[no active file]" and 0 when nothing runs.
const char* vorn_executed_file_name();
Long vorn_executed_line();

// The value of an expression; nothing when it does not compile. Messages name the code by `description`.
std::optional<Value> vorn_eval_expression(const String& code, const String& description);

// Names a global variable that every scope sees, such as "_GET". For start-up.
void vorn_register_auto_global(std::string_view name);
bool vorn_is_auto_global(std::string_view name);

// Names a global variable whose value a request may fill in only when something could first see it: when
// compiled code names it or $GLOBALS, or when the global variables are reached by a computed name or as a
// table (get_defined_vars, extract, an error handler's context ...). Until then it holds what it was given.
// For start-up.
void vorn_register_deferred_global(std::string_view name);
bool vorn_is_deferred_global(std::string_view name);

// For request start-up: `fill` runs once, before the first use that could see the deferred globals, or never.
void vorn_defer_globals(void (*fill)());

// Runs that fill now, if it is still due.
void vorn_reach_deferred_globals();

}  // namespace kiv
