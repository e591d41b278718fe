// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// assertions.cpp
void fn_assert(Call& call);
void fn_assert_options(Call& call);

// dumps.cpp
void fn_var_dump(Call& call);
void fn_debug_zval_dump(Call& call);
void fn_var_export(Call& call);
void fn_print_r(Call& call);

// serialize.cpp
void fn_serialize(Call& call);

// types.cpp
void fn_gettype(Call& call);
void fn_settype(Call& call);
void fn_intval(Call& call);
void fn_floatval(Call& call);
void fn_strval(Call& call);
void fn_is_null(Call& call);
void fn_is_resource(Call& call);
void fn_is_bool(Call& call);
void fn_is_long(Call& call);
void fn_is_float(Call& call);
void fn_is_string(Call& call);
void fn_is_array(Call& call);
void fn_is_object(Call& call);
void fn_is_scalar(Call& call);
void fn_is_numeric(Call& call);
void fn_is_callable(Call& call);

// unserialize.cpp
void fn_unserialize(Call& call);

}  // namespace kiv
