// The functions that scripts can call: the internal ones of the process, then the request's own.
#pragma once

#include <memory>

#include "engine/core/registry.h"
#include "engine/module/function_entry.h"
#include "engine/value/value.h"

namespace kiv {

struct OpArray;

// create_function declares a function under this name, and then moves it to another.
inline constexpr std::string_view provisional_function_name = "__lambda_func";

// A function or method.
struct FunctionRecord {
    // For a user function these two point into its code.
    const char* name = nullptr;
    ArgTypeInfo arg_types;

    Handler handler = nullptr;  // of an internal function
    bool names_paths = true;    // false for an internal function that the working directory cannot matter to
    std::shared_ptr<OpArray> code;  // of a user function

    // Each class has its own for a method that it inherits. Empty when the function has none.
    ArrayRef static_variables;

    static FunctionRecord internal(const FunctionEntry& row) {
        return {row.name, row.arg_types, row.handler};
    }

    bool is_internal() const { return handler != nullptr; }

    // Whether its address, and the name that it was found by, hold until the request ends.
    bool is_permanent() const { return name != provisional_function_name; }
};

// Registers all rows or, after a core warning for each name that is taken, none.
Status vorn_register_functions(std::span<const FunctionEntry> rows);

// For internal functions that neither name files nor start programs.
void vorn_mark_functions_without_paths(std::span<const char* const> names);

// Replaces the function by one that only warns.
Status vorn_disable_function(std::string_view name);
bool vorn_is_disabled(const FunctionRecord& function);

const Registry<FunctionRecord>& vorn_internal_functions();

// By lower-case name. A name that starts with a NUL is not one that a script declared.
HashTable<FunctionRecord>& vorn_user_functions();

// Takes a name in any case.
FunctionRecord* vorn_find_function(const String& name);

// Takes a name in lower case, as compiled code holds it.
FunctionRecord* vorn_find_folded_function(std::string_view name);

}  // namespace kiv
