// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// commands.cpp
void fn_exec(Call& call);
void fn_system(Call& call);
void fn_passthru(Call& call);
void fn_shell_exec(Call& call);
void fn_popen(Call& call);
void fn_pclose(Call& call);

// dynamic_loading.cpp
void fn_dl(Call& call);

// quoting.cpp
void fn_escapeshellcmd(Call& call);
void fn_escapeshellarg(Call& call);

}  // namespace kiv
