// The handlers of the engine's own script functions.
#pragma once

#include "engine/module/call.h"

namespace kiv::builtin {

using Function = void(Call& call);

// arguments.cpp
Function func_num_args, func_get_arg, func_get_args;

// values.cpp
Function string_length, compare, compare_prefixes, compare_nocase, compare_prefixes_nocase, each,
    get_resource_type;

// errors.cpp
Function error_reporting, trigger_error, set_error_handler, restore_error_handler;

// classes.cpp
Function get_class, get_parent_class, method_exists, class_exists, is_subclass_of, is_a, get_class_vars,
    get_object_vars, get_class_methods, get_declared_classes;

// definitions.cpp
Function define, defined, function_exists, create_function, get_defined_functions, get_defined_vars,
    get_defined_constants, get_included_files, get_loaded_extensions, extension_loaded, get_extension_funcs;

}  // namespace kiv::builtin
