// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// indirect_calls.cpp
void fn_call_user_func(Call& call);
void fn_call_user_func_array(Call& call);
void fn_call_user_method(Call& call);
void fn_call_user_method_array(Call& call);

// registered_calls.cpp
void fn_register_shutdown_function(Call& call);
void fn_register_tick_function(Call& call);
void fn_unregister_tick_function(Call& call);

}  // namespace kiv
