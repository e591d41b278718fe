/*
 * Ties the script names of the engine's own functions to the C++ code that runs them, and enters
 * them in the function registry. The code behind nearly all rows lies in the sibling files and is
 * declared in functions.h. Registration comes first, and marking the names as taking no paths
 * follows only if it succeeded.
 */
#include "engine/builtins/builtins.h"

#include "engine/builtins/functions.h"
#include "engine/core/engine.h"
#include "engine/module/call.h"
#include "engine/module/functions.h"

namespace kiv {
namespace {

void fn_vorn_version(Call& call) {
    call.returns(vorn_version_text);
}

// Nothing could observe the block that it is named for.
void fn_leak(Call& call) {
    // The argument is still read as an integer, 0 if absent, and then dropped.
    call.integer_or(0, 0);
}

// A row may share its function with another: user_error runs trigger_error's code, and
// get_required_files that of get_included_files. The first parameter of each() goes by reference,
// because the call moves the cursor of the caller's own array.
constexpr FunctionEntry functions[] = {
    {"vorn_version", fn_vorn_version},
    {"func_num_args", fn_func_num_args},
    {"func_get_arg", fn_func_get_arg},
    {"func_get_args", fn_func_get_args},
    {"strlen", fn_strlen},
    {"strcmp", fn_strcmp},
    {"strncmp", fn_strncmp},
    {"strcasecmp", fn_strcasecmp},
    {"strncasecmp", fn_strncasecmp},
    {"each", fn_each, by_reference<1>},
    {"error_reporting", fn_error_reporting},
    {"define", fn_define},
    {"defined", fn_defined},
    {"get_class", fn_get_class},
    {"get_parent_class", fn_get_parent_class},
    {"method_exists", fn_method_exists},
    {"class_exists", fn_class_exists},
    {"function_exists", fn_function_exists},
    {"leak", fn_leak},
    {"get_included_files", fn_get_included_files},
    {"get_required_files", fn_get_included_files},
    {"is_subclass_of", fn_is_subclass_of},
    {"is_a", fn_is_a},
    {"get_class_vars", fn_get_class_vars},
    {"get_object_vars", fn_get_object_vars},
    {"get_class_methods", fn_get_class_methods},
    {"trigger_error", fn_trigger_error},
    {"user_error", fn_trigger_error},
    {"set_error_handler", fn_set_error_handler},
    {"restore_error_handler", fn_restore_error_handler},
    {"get_declared_classes", fn_get_declared_classes},
    {"get_defined_functions", fn_get_defined_functions},
    {"get_defined_vars", fn_get_defined_vars},
    {"create_function", fn_create_function},
    {"get_resource_type", fn_get_resource_type},
    {"get_loaded_extensions", fn_get_loaded_extensions},
    {"extension_loaded", fn_extension_loaded},
    {"get_extension_funcs", fn_get_extension_funcs},
    {"get_defined_constants", fn_get_defined_constants},
};

}  // namespace

// None of them names a file: their paths are those that the engine keeps.
void vorn_register_builtin_functions() {
    if (vorn_register_functions(functions) != Status::ok) return;
    // The marking takes a run of names, but here the names sit inside larger rows, so each is
    // passed as a run of one.
    for (const FunctionEntry& row : functions) vorn_mark_functions_without_paths(std::span(&row.name, 1));
}

}  // namespace kiv
