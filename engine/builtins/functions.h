// The engine's own script functions, by the file that holds them.
#pragma once

namespace kiv {

// The name is enough here, since the functions take a Call by reference; a file that uses its
// members includes engine/module/call.h.
class Call;

// arguments.cpp
void fn_func_num_args(Call& call);
void fn_func_get_arg(Call& call);
void fn_func_get_args(Call& call);

// values.cpp
void fn_strlen(Call& call);
// The four comparisons pass on the number that their byte comparison gives, so a script gets an
// integer and not a boolean.
void fn_strcmp(Call& call);
void fn_strncmp(Call& call);
void fn_strcasecmp(Call& call);
void fn_strncasecmp(Call& call);
void fn_each(Call& call);
void fn_get_resource_type(Call& call);

// errors.cpp
void fn_error_reporting(Call& call);
void fn_trigger_error(Call& call);
void fn_set_error_handler(Call& call);
void fn_restore_error_handler(Call& call);

// classes.cpp
void fn_get_class(Call& call);
void fn_get_parent_class(Call& call);
void fn_method_exists(Call& call);
void fn_class_exists(Call& call);
// Differs from fn_is_a in one point: the object's own class does not count.
void fn_is_subclass_of(Call& call);
void fn_is_a(Call& call);
void fn_get_class_vars(Call& call);
void fn_get_object_vars(Call& call);
void fn_get_class_methods(Call& call);
void fn_get_declared_classes(Call& call);

// definitions.cpp
void fn_define(Call& call);
void fn_defined(Call& call);
void fn_function_exists(Call& call);
// Returns the new function's name, which begins with a NUL, or false if the source could not be
// evaluated.
void fn_create_function(Call& call);
void fn_get_defined_functions(Call& call);
void fn_get_defined_vars(Call& call);
void fn_get_defined_constants(Call& call);
void fn_get_included_files(Call& call);
void fn_get_loaded_extensions(Call& call);
void fn_extension_loaded(Call& call);
void fn_get_extension_funcs(Call& call);

}  // namespace kiv
