#include "engine/builtins/builtins.h"

#include "engine/builtins/functions.h"
#include "engine/core/engine.h"
#include "engine/module/functions.h"

namespace kiv {
namespace {

using namespace builtin;

void version(Call& call) {
    call.returns(vorn_version_text);
}

// Nothing could observe the block that it is named for.
void leak(Call& call) {
    call.integer_or(0, 0);
}

constexpr FunctionEntry functions[] = {
    {"vorn_version", version},
    {"func_num_args", func_num_args},
    {"func_get_arg", func_get_arg},
    {"func_get_args", func_get_args},
    {"strlen", string_length},
    {"strcmp", compare},
    {"strncmp", compare_prefixes},
    {"strcasecmp", compare_nocase},
    {"strncasecmp", compare_prefixes_nocase},
    {"each", each, by_reference<1>},
    {"error_reporting", error_reporting},
    {"define", define},
    {"defined", defined},
    {"get_class", get_class},
    {"get_parent_class", get_parent_class},
    {"method_exists", method_exists},
    {"class_exists", class_exists},
    {"function_exists", function_exists},
    {"leak", leak},
    {"get_included_files", get_included_files},
    {"get_required_files", get_included_files},
    {"is_subclass_of", is_subclass_of},
    {"is_a", is_a},
    {"get_class_vars", get_class_vars},
    {"get_object_vars", get_object_vars},
    {"get_class_methods", get_class_methods},
    {"trigger_error", trigger_error},
    {"user_error", trigger_error},
    {"set_error_handler", set_error_handler},
    {"restore_error_handler", restore_error_handler},
    {"get_declared_classes", get_declared_classes},
    {"get_defined_functions", get_defined_functions},
    {"get_defined_vars", get_defined_vars},
    {"create_function", create_function},
    {"get_resource_type", get_resource_type},
    {"get_loaded_extensions", get_loaded_extensions},
    {"extension_loaded", extension_loaded},
    {"get_extension_funcs", get_extension_funcs},
    {"get_defined_constants", get_defined_constants},
};

}  // namespace

void vorn_register_builtin_functions() {
    vorn_register_functions(functions);
}

}  // namespace kiv
