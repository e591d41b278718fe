// What a module may ask of the running script: its symbol tables, where it stands, the variables that every
// scope sees, and the value of an expression. The executor and the compiler implement these.
#pragma once

#include <optional>
#include <string_view>

#include "engine/value/value.h"

namespace kiv {

// Both tables stay where they are while script code runs, and are never replaced.
Array& vorn_global_symbol_table();
Array& vorn_active_symbol_table();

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

}  // namespace kiv
