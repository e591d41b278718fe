// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// highlighting.cpp
void fn_highlight_file(Call& call);
void fn_highlight_string(Call& call);

// ini_files.cpp
void fn_parse_ini_file(Call& call);

// settings.cpp
void fn_constant(Call& call);
void fn_get_cfg_var(Call& call);
void fn_ini_get(Call& call);
void fn_ini_get_all(Call& call);
void fn_ini_set(Call& call);
void fn_ini_restore(Call& call);
void fn_set_magic_quotes_runtime(Call& call);
void fn_get_magic_quotes_runtime(Call& call);
void fn_get_magic_quotes_gpc(Call& call);
void fn_ignore_user_abort(Call& call);
void fn_connection_aborted(Call& call);
void fn_connection_status(Call& call);

// time_limit.cpp
void fn_set_time_limit(Call& call);

}  // namespace kiv
